// The assembly data manager on the local server's seeded products.
#include "CutTexts.h"
#include "assembly/AdmModel.h"
#include "assembly/fraCompList.h"
#include "assemblyadm/dlgADM.h"
#include "backend/LoggedInServerTest.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

namespace {

class AdmServer : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    backend = adm::NewAdmServer(dmBrowserZIV());
  }
  void TearDown() override {
    backend.reset();
    LoggedInServerTest::TearDown();
  }
  // The window opened on a seeded product, as the product browser opens it.
  std::unique_ptr<TdlgADM> open(const char* number) {
    prod = std::make_unique<TtrnProduct>(dmBrowserZIV().GetProductId(QString::fromLatin1(number)));
    auto dlg = std::make_unique<TdlgADM>(backend.get());
    dlg->rightsForTesting = TdlgADM::Rights{true, false, true};
    dlg->SetProd(prod.get());
    return dlg;
  }

  std::unique_ptr<adm::AdmServer> backend;
  std::unique_ptr<TtrnProduct> prod;
};

// The seeded assembly 100003 keeps its placements in its own board stream: the manager lists
// them all, each on its side, over the bare board it is based on.
TEST_F(AdmServer, AnAssemblyOpensWithTheComponentsOfItsBoardStream) {
  if (HasFatalFailure()) return;
  ScriptedMessages messages;
  const std::unique_ptr<TdlgADM> dlg = open("100003");
  ASSERT_TRUE(prod->IsAssy());
  ASSERT_NE(dlg->Viewer()->Board(), nullptr);
  // "In list": five placed on top (one of them not to be placed), two on the bottom.
  const auto inList = [&](const char* row) {
    return dlg->Comps()->findChild<QLabel*>(QStringLiteral("lbl%1L").arg(QLatin1String(row)))->text().toStdString();
  };
  EXPECT_EQ(inList("Tot"), "7") << messages.texts().join(u'\n').toStdString();
  EXPECT_EQ(inList("Bot"), "2");
  const struct {
    const char* des;
    int32_t layer;
  } kPlaced[] = {{"U1", 4240}, {"R1", 4240}, {"R2", 4240}, {"R3", 4240}, {"R4", 4240}, {"C1", 4241}, {"C2", 4241}};
  for (const auto& c : kPlaced) {
    const TQelLayerItem* layer = dlg->Model().Layer(c.layer);
    ASSERT_NE(layer, nullptr) << c.layer;
    EXPECT_NE(dynamic_cast<const TQelFeComponent*>(layer->FSets.GetFeatureByDesig(QString::fromLatin1(c.des), true)),
              nullptr)
        << c.des;
  }
  // The bare board is still beneath them, and the assembly's Gerber member still laid over it.
  EXPECT_NE(dlg->Viewer()->Board()->Step()->FLayers.GetFirstItemWithLayerID(1280), nullptr);
  EXPECT_NE(dlg->Viewer()->Board()->Step()->FLayers.GetFirstItemWithLayerID(775), nullptr);
}

// Narrowed to its least size with the seeded assembly's real part numbers in its list, the window
// still shows every text whole, the board's size under the viewer among them, and fits a screen
// of 1280 x 800.
TEST_F(AdmServer, AtItsLeastSizeEveryTextIsWhole) {
  if (HasFatalFailure()) return;
  ScriptedMessages messages;
  const std::unique_ptr<TdlgADM> dlg = open("100003");
  dlg->show();
  dlg->FormShow();
  settle();
  dlg->resize(dlg->minimumSize());
  settle();
  ASSERT_EQ(dlg->size(), dlg->minimumSize());
  EXPECT_EQ(cutTexts(*dlg).join(u'\n').toStdString(), "");
  EXPECT_EQ(offScreen(*dlg, QSize(1280, 800)).join(u'\n').toStdString(), "");
}

}  // namespace
