// The component view frame offscreen: the estimator's input lines, the grid viewer's titles and
// the editor following the list's focus.

#include "productviewer/fraCompVwr.h"

#include "assembly/CompFixture.h"
#include "assembly/fraCompList.h"
#include "assembly/fraComponent.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

// One class of resistors: A has two placed instances, so the component rows fall on 1, 4, 6, 8,
// 10, 12 and 14; F (row 12) has no UID and all of G's instances are not placed.
struct Assembly {
  TQelBoard board{true};
  Assembly() {
    TQelLayerItem& top = compLayer(*board.Step(), false);
    int n = 0;
    const auto add = [&](const char* mpn, const char* uid, bool dnp) {
      const QByteArray des = "R" + QByteArray::number(++n);
      TQelFeComponent& c = addComp(top, {des.constData(), double(n), 0, 0, "10k", "0603", mpn});
      c.SetManufName(QStringLiteral("Maker"));
      c.SetUID(QString::fromLatin1(uid));
      c.SetDNP(dnp);
    };
    add("A", "uid-a", false);
    add("A", "uid-a", false);
    for (const char* mpn : {"B", "C", "D", "E"})
      add(mpn, QByteArray("uid-").append(mpn).toLower().constData(), false);
    add("F", "", false);
    add("G", "uid-g", true);
    add("G", "uid-g", true);
  }
};

TEST(fraCompVwr, EstimatorInputKeysRowsWithoutUIDAndLeavesOutUnplacedComponents) {
  Assembly a;
  TfraCompVwr frame;
  frame.fList->Populate(*a.board.Step());
  ASSERT_TRUE(frame.fList->List().IsComponent(12));
  ASSERT_EQ(frame.fList->Comp(12, 1)->ManufPN(), "F");

  const QStringList lines = frame.EstimatorInput().split("\r\n");
  EXPECT_EQ(lines, (QStringList{"uid-a=Maker A|2", "uid-b=Maker B|1", "uid-c=Maker C|1",
                                "uid-d=Maker D|1", "uid-e=Maker E|1", "NoUID-0012=Maker F|1"}));

  QString input, qtys;
  int32_t id = -1;
  const auto old = TfraCompVwr::SetEstimatorOpenerForTesting(
      [&](const QString& s, int32_t prodId, QString&, const QString& q) {
        input = s, id = prodId, qtys = q;
      });
  frame.fQtys = "10,100";
  // Without a server the product number cannot be looked up: the user is told, nothing opens.
  ScriptedMessages messages;
  frame.btnPrice->click();
  EXPECT_EQ(messages.texts(), QStringList{"Not connected to the application server"});
  EXPECT_TRUE(input.isEmpty());
  TfraCompVwr::SetEstimatorOpenerForTesting(old);
}

TEST(fraCompVwr, GridTitlesAndTheEditorFollowingTheFocus) {
  Assembly a;
  TfraCompVwr frame;
  frame.fProdNr = "100003";
  frame.fList->Populate(*a.board.Step());
  struct Opened {
    int cols;
    QString title;
    bool exp;
    qsizetype lines;
  };
  std::vector<Opened> opened;
  const auto old = TfraCompVwr::SetGridOpenerForTesting(
      [&](int cols, const QString& text, const QString& title, bool exp) {
        opened.push_back({cols, title, exp, text.split("\r\n").size()});
      });
  frame.btnPnp->click();
  frame.fAllow = true;
  frame.btnBOM->click();
  frame.btnBOMClick(&frame);  // any other sender: nothing
  TfraCompVwr::SetGridOpenerForTesting(old);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].title, "PnP data for product 100003");
  EXPECT_FALSE(opened[0].exp);
  EXPECT_EQ(opened[1].title, "BOM data for product 100003");
  EXPECT_TRUE(opened[1].exp);
  for (const Opened& o : opened) {
    EXPECT_GT(o.cols, 1);
    EXPECT_GT(o.lines, 1);
  }

  // An instance row shows the placed part (mode 2), a component row the component, a class row
  // nothing.
  // clang-format off
  const struct { int row; int mode; bool comp; } focus[] = {{2, 2, true}, {1, 0, true}, {0, 0, false}};
  // clang-format on
  for (const auto& f : focus) {
    SCOPED_TRACE(f.row);
    frame.fList->Focus(f.row);
    EXPECT_EQ(frame.fEditor->Mode(), f.mode);
    EXPECT_EQ(frame.fEditor->Comp() != nullptr, f.comp);
  }
}

}  // namespace
