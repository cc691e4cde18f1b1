// Packages and products: a product's package, a package's product and its build-up.
#include "CircuitDataTesting.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "product/trnProdLayers.h"
#include "product/trnProduct.h"
#include "ScopedUserFormat.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using cdpackage::TCDMatl;

namespace {

// The name holds a blank on purpose: in the package it has to come out with an underscore, as
// Motor_controller.
std::unique_ptr<TtrnProduct> board(int32_t layers, const QString& buildup) {
  auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  prod->SetLayers(layers);
  prod->SetBuildup(buildup);
  prod->SetName(QStringLiteral("Motor controller"));
  return prod;
}

// A package of one product whose "circuitdata" object holds `body`.
TCircuitData package(const QString& body, const QString& custom = {}) {
  // The two-argument arg fills %1 and %2 in one pass, so a percent sign with a digit inside body
  // is not taken for a marker. Without custom data the "custom" member is left out altogether
  // instead of being written empty.
  return TCircuitData::Create(
      QStringLiteral(R"({"open_trade_transfer_package": {"information": {"project": "X"},
           "products": {"P1": {"circuitdata": {%1}}}%2}})")
          .arg(body, custom.isEmpty() ? QString() : QStringLiteral(R"(, "custom": {%1})").arg(custom)));
}

// Layer objects from "function:thickness:material" entries, ordered as listed.
QString layers(const QStringList& entries) {
  // For example "conductive:35" becomes an object with order 1, function conductive and thickness
  // 35, while "dielectric::A" has an empty second part and so gets a material but no thickness.
  // Orders count up from 1.
  QStringList objects;
  int order = 0;
  for (const QString& e : entries) {
    const QStringList f = e.split(':');
    QString o = QStringLiteral(R"({"order": %1, "function": "%2")").arg(++order).arg(f[0]);
    if (f.size() > 1 && !f[1].isEmpty()) o += QStringLiteral(R"(, "thickness": %1)").arg(f[1]);
    if (f.size() > 2) o += QStringLiteral(R"(, "materials": ["%1"])").arg(f[2]);
    objects << o + '}';
  }
  return QStringLiteral(R"("layers": [%1])").arg(objects.join(','));
}

// Takes the package by plain reference because the conversion adds its messages to cd.Msgs, which
// some tests read afterwards.
std::unique_ptr<TtrnProduct> productOf(TCircuitData& cd) {
  return cd.GetProduct();
}

}  // namespace

// --- product to package ----------------------------------------------------------------------

TEST(CircuitDataFromProduct, BoardThicknessSectionsPanelAndClass) {
  // A thick of 0 means that the thickness is not checked. In the first row the items between the
  // outer coppers add up to 535 + 35 + 460 + 35 + 535 = 1600, so the two outer coppers of 35 come
  // on top: 1670, written as 1.67. Where the dielectrics are left open as x, the board keeps the
  // stated 1600, written as 1.6.
  const struct {
    const char* name;
    int32_t layers;
    const char* build;
    int32_t prodType;
    int32_t ipcClass;
    float thick;
    size_t sections;
  } cases[] = {
      {"FourLayersAddOuterCopper", 4, "1600=35 535 35 460 35 535 35", 1, 2, 1.67f, 1},
      {"FreeBuildAlone", 4, "1600=35 x 35 x 35 x 35", 1, 2, 1.6f, 1},
      {"TwoLayersBuildAlone", 2, "1600=35 x 35", 1, 3, 1.6f, 1},
      {"RigidFlexHasTwoSections", 4, "1200=P 18 1x1080 18 50-f 18 1x1080 18 P", 9, 2, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prod = board(c.layers, c.build);
    prod->SetProdTypeID(c.prodType);
    prod->SetIPCClass(c.ipcClass);
    // No board step is passed, so the package is made from the product's own fields alone.
    const TCircuitData cd = TCircuitData::Create(*prod, nullptr);
    ASSERT_EQ(cd.Prods.size(), 1u);
    const TCDProduct& p = cd.Prods[0];
    EXPECT_EQ(p.Name, "Motor_controller");
    if (c.thick > 0) {
      EXPECT_FLOAT_EQ(p.Metrics.Brd.Thick, c.thick);
    }
    EXPECT_EQ(p.Sections.size(), c.sections);
    EXPECT_EQ(p.Sections.back().Name, QStringLiteral("Section_%1").arg(c.sections));
    // Rigid layers lie in the first section only, flexible ones in both.
    QStringList rigid;
    QStringList flexible;
    for (const TCDLayer& l : p.Layers)
      (l.Flex == 1 ? flexible : rigid) << l.Sections.join(',');
    // Every layer added its section list, so a single entry left after removing duplicates means
    // that the layers of that kind agree.
    rigid.removeDuplicates();
    flexible.removeDuplicates();
    EXPECT_EQ(rigid, QStringList({"Section_1"}));
    EXPECT_EQ(flexible, c.sections == 2 ? QStringList({"Section_1,Section_2"}) : QStringList());
    const TCDConfigStd& s = p.Config.Stds;
    // Product type 9 states its class in the 6013 field and must leave the 6012 field empty; the
    // other rows use the 6012 field.
    if (c.prodType == 9) {
      EXPECT_EQ(s.IPC6013, "2");
      EXPECT_TRUE(s.IPC6012.isEmpty());
    } else {
      EXPECT_EQ(s.IPC6012, QString::number(c.ipcClass));
    }
  }
}

TEST(CircuitDataFromProduct, ClassFourAndPanelOfTwelve) {
  FixedClock clock;
  auto prod = board(4, "1600=35 x 35 x 35 x 35");
  // The product's class 4 has no class value of its own in the package. It is spread over three
  // fields: class 2, with plating thickness and annular ring of class 3.
  prod->SetIPCClass(4);
  prod->SetBrdsOnPanel(12);
  TCircuitData cd = TCircuitData::Create(*prod, nullptr);
  const QString text = cd.WriteJSON();
  EXPECT_TRUE(text.contains(R"("ipc_6012_class": "2",)")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"("ipc_6012_copper_plating_thickness_class": "3",)"));
  EXPECT_TRUE(text.contains(R"("ipc_6012_annular_ring_class": "3")"));
  EXPECT_TRUE(text.contains(R"("boards_total": 12)"));
  // A package made here names this program as its editor.
  const QRegularExpression editor(QStringLiteral(R"("editor_software": "%1 ver \d+\.\d+[.\d]*")")
                                      .arg(QRegularExpression::escape(QLatin1String(kApplicationTitle))));
  EXPECT_TRUE(editor.match(text).hasMatch()) << text.toStdString();
  EXPECT_EQ(cdPeersRejected({text.toUtf8()}), QString());
  // One board is no panel, so the panel metrics have to stay empty instead of saying boards_total
  // 1.
  prod->SetBrdsOnPanel(1);
  EXPECT_TRUE(TCircuitData::Create(*prod, nullptr).Prods[0].Metrics.Pnl.IsEmpty());
  // A flexible board states its class in the 6013 fields.
  prod->SetProdTypeID(5);
  const TCDConfigStd flex = TCircuitData::Create(*prod, nullptr).Prods[0].Config.Stds;
  // The five fields are compared as one list, so a failure shows them together. The class is still
  // 4, so 2, 3 and 3 appear again, now in the 6013 fields, while IPC6012 and Plate2 must be empty.
  EXPECT_EQ(QStringList({flex.IPC6012, flex.IPC6013, flex.Plate3, flex.Ring3, flex.Plate2}),
            QStringList({"", "2", "3", "3", ""}));
}

// Each word goes through both lookups, so a row also checks the answer for a word of the other
// kind: a colour word gives finish 11 and a finish word gives colour 10. An empty word gives
// finish 6 instead of 11. Upper and lower case do not matter, as "WHITE" and "ENIG" show.
TEST(CircuitDataToProduct, ColourAndFinishVocabularies) {
  const struct {
    const char* word;
    int32_t colour;
    int32_t finish;
  } cases[] = {
      {"", 10, 6},          {"black", 3, 11},      {"Blue", 4, 11},        {"WHITE", 5, 11},
      {"Green", 6, 11},     {"yellow", 7, 11},     {"Red", 8, 11},         {"brown", 9, 11},
      {"c_bare_copper", 10, 2}, {"ENIG", 10, 3},   {"iag", 10, 4},         {"isn", 10, 5},
      {"b1_lfhasl", 10, 6}, {"GWB-1", 10, 7},      {"osp", 10, 8},         {"ht_osp", 10, 8},
      {"g", 10, 9},         {"s_hasl", 10, 10},    {"enepig", 10, 12},     {"GS", 10, 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TCircuitData::CDColorID(c.word), c.colour) << c.word;
    EXPECT_EQ(TCircuitData::CDFinishID(c.word), c.finish) << c.word;
  }
}

// A custom laminate is keyed by its name made an identifier; the layers name it as it is, and
// two layers of it give one material.
TEST(CircuitDataFromProduct, CustomMaterialsAndColours) {
  // The material text holds fields divided by "^": name, standard with slash sheet, Tg,
  // halogen-free flag, maker and remark. Underscores in the name stand for blanks, so "Lam_X+_5"
  // is the material "Lam X+ 5".
  const QString lam = R"(}["Lam_X+_5^4101/126^180^N^Maker^note"])";
  auto prod = board(4, "1600=35 200" + lam + " 35 1000" + lam + " 35 200" + lam + " 35");
  prod->SetLegendTopID(15);  // hi-res white: the plain colour's name
  // Both mask sides get the same colour, which may appear only once among the custom colours.
  prod->SetSolderTopID(6);
  prod->SetSolderBotID(6);
  const TCircuitData cd = TCircuitData::Create(*prod, nullptr);
  std::vector<const TCDMatl*> laminates;
  // The pointers lead into cd.Custom.Matls and stay valid because cd is const and outlives them.
  for (const TCDMatl& m : cd.Custom.Matls)
    if (m.Style == "dielectric") laminates.push_back(&m);
  ASSERT_EQ(laminates.size(), 1u);
  // The blank after "Lam" becomes an underscore, and the plus sign with the blank after it becomes
  // a single one, which gives Lam_X_5.
  EXPECT_EQ(laminates[0]->PropName, "Lam_X_5");
  EXPECT_EQ(laminates[0]->Name, "Lam X+ 5");
  EXPECT_EQ(laminates[0]->Manuf, "Maker");
  EXPECT_EQ(laminates[0]->Attr.SlashSheet, std::vector<int32_t>{126});
  EXPECT_EQ(laminates[0]->Attr.TgMin, 180);
  QStringList dielectricMatls;
  for (const TCDLayer& l : cd.Prods[0].Layers)
    if (l.Style == "dielectric") dielectricMatls << l.Matls;
  // The list constructor repeats the name three times: one entry for each of the three dielectric
  // layers, although the laminate is listed once.
  EXPECT_EQ(dielectricMatls, QStringList(3, "Lam X+ 5"));
  QStringList colours;
  for (const TCDColor& c : cd.Custom.Colors) colours << c.Name;
  // The order counts here: the legend's colour comes before that of the mask.
  EXPECT_EQ(colours, (QStringList{"White", "Green"}));
}

// A layer's material in the package: a custom dielectric is grouped by the first row whose words
// its name holds; a mask's sheet loses "SM-840/"; a halogen-free material says so in its remark;
// a layer without a material of its own takes its style's default (a finish by its id).
TEST(CircuitDataFromProduct, MaterialsOfTheLayers) {
  // Builds a layer that has a material of its own and lets Create turn it into a package material.
  // The description is the same each time, so a difference in the remark can only come from the
  // halogen-free flag.
  const auto custom = [](TtrnProdLayerStyle style, const QString& name, const QString& ipc = {},
                         bool halFree = false) {
    TtrnProdLayer l(style, 1, 100, false, false);
    // Marks the material as the layer's own. The default cases further down leave Matl untouched
    // and so get the material of their style.
    l.Matl.Active = true;
    l.Matl.Name = name;
    l.Matl.IPC = ipc;
    l.Matl.HalFree = halFree;
    l.Matl.Descr = QStringLiteral("laminate ");
    TCDMatl m;
    m.Create(l);
    return m;
  };
  // clang-format off
  const struct { const char* name; const char* group; } kGroups[] = {
      {"Isola 370HR",        "FR4"},        // a laminate's own name, no "FR-4" in it
      {"Ventec VT-47",       "FR4"},
      {"FR-1 paper",         "FR1"},
      {"fr4 high tg",        "FR4"},        // without regard to case
      {"FR5 FR4 blend",      "FR4"},        // the first matching row wins
      {"Rogers RO4003C",     "CEM-1"},
      {"Pyralux AP",         "CEM-5"},
      {"Kapton polyimide",   "polyimide"},
      {"Vecstar LCP",        "LCP"},
      {"Unknown laminate",   ""},
  };
  // clang-format on
  for (const auto& c : kGroups) {
    SCOPED_TRACE(c.name);
    const TCDMatl m = custom(plsDiel, QString::fromLatin1(c.name), QStringLiteral("4101/126"));
    EXPECT_EQ(m.Style, "dielectric");
    EXPECT_EQ(m.Substyle, QString::fromLatin1(c.group));
    EXPECT_EQ(m.Attr.SlashSheet, std::vector<int32_t>{126});
  }
  // The prefix is given in lower case here, so it has to be removed without regard to case,
  // leaving "T".
  const TCDMatl mask = custom(plsSolder, QStringLiteral("Green mask"), QStringLiteral("sm-840/T"));
  EXPECT_EQ(mask.Style, "soldermask");
  EXPECT_EQ(mask.Attr.SM840, "T");
  // The flag puts "Halogen-free " before the description and the blank at its end goes away;
  // without the flag the description is passed on unchanged, trailing blank included.
  EXPECT_EQ(custom(plsDiel, QStringLiteral("FR-4"), {}, true).Cmt, "Halogen-free laminate");
  EXPECT_EQ(custom(plsDiel, QStringLiteral("FR-4"), {}, false).Cmt, "laminate ");

  // Defaults by style, and finishes by id (13 is no finish the table knows).
  // clang-format off
  const struct { TtrnProdLayerStyle style; int32_t id; const char* name; const char* function; const char* group; } kDefaults[] = {
      {plsCond,    1, "Copper",    "conductive",   "copper"},
      {plsDiel,    0, "FR4",       "dielectric",   "FR4"},
      {plsSolder,  0, "Soldermask","soldermask",   ""},
      {plsGold,    0, "HardGold",  "final_finish", "g"},
      {plsFinish,  2, "NoFinish",  "final_finish", "c_bare_copper"},
      {plsFinish,  9, "PlatedGold","final_finish", "GS"},
      {plsFinish, 11, "Special",   "final_finish", ""},
      {plsFinish, 12, "ENEPIG",    "final_finish", "enepig"},
      {plsFinish, 13, "",          "",             ""},
  };
  // clang-format on
  for (const auto& c : kDefaults) {
    // The id is part of the trace because the last row has no name to be recognised by.
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.id));
    const TtrnProdLayer l(c.style, c.id, 100, false, false);
    TCDMatl m;
    m.Create(l);
    EXPECT_EQ(m.Name, QString::fromLatin1(c.name));
    EXPECT_EQ(m.Style, QString::fromLatin1(c.function));
    EXPECT_EQ(m.Substyle, QString::fromLatin1(c.group));
  }
}

// Blind and buried drill layers of the board step become one holes process each, counted by
// their features; the product's own blind and buried counts are then not used.
TEST(CircuitDataFromProduct, DrillLayersOfTheStepGiveHolesProcesses) {
  auto prod = board(4, "1600=35 x 35 x 35 x 35");
  // The through count still comes from the product, while the 77 top blind holes set next must not
  // show up once the step brings drill layers of its own.
  prod->SetHolesPT(100);
  prod->SetHolesBT(77);
  TQelBoard doc(true);
  // The step is obtained from doc, so doc has to live for as long as the step is used.
  TQelStepItem* step = doc.Step();
  // The hole counts all differ, so a process in the result can be traced to its layer: 3 holes for
  // 737, 4 for 720 and 2 for 4609. The 5 holes of 1280 give no process; the through process keeps
  // the product's 100.
  const struct {
    int32_t id;
    int32_t holes;
  } drills[] = {{737, 3}, {720, 4}, {4609, 2}, {1280, 5}};
  for (const auto& d : drills) {
    auto layer = std::make_unique<TQelLayerItem>(d.id);
    // The layer takes the tool over, and AddShape returns the index by which GetItem finds it
    // again. The hole features need that pointer, so the tool has to be added before them.
    TQelShape* tool = layer->FShapes.GetItem(
        layer->AddShape(std::make_unique<TQelShDrillTool>(300000, true)));
    // Each hole gets a position of its own along x, so no two of them coincide.
    for (int32_t i = 0; i < d.holes; ++i)
      layer->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(i * 1000000, 0), tool, true));
    // Comes last because the move leaves layer empty; tools and features have to be in place by
    // then.
    step->FLayers.Add(std::move(layer));
  }
  const TCircuitData cd = TCircuitData::Create(*prod, step);
  QStringList processes;
  // Each arg call fills the lowest markers still open: style and hole type, then the count, then
  // start and stop layer. The through process has neither start nor stop, so its entry ends in a
  // bare dash.
  for (const TCDProcess& p : cd.Prods[0].Processes)
    processes << QStringLiteral("%1 %2 %3 %4-%5")
                     .arg(p.Style, p.Attr.Style)
                     .arg(p.Attr.Count)
                     .arg(p.Attr.LayStart, p.Attr.LayStop);
  // Top blind of depth 2, bottom blind of depth 1, the buried span between inner 1 and inner 2.
  EXPECT_EQ(processes, QStringList({"holes through 100 -", "holes blind 3 Copper_Layer_1-Copper_Layer_3",
                                    "holes blind 4 Copper_Layer_4-Copper_Layer_3",
                                    "holes buried 2 Copper_Layer_2-Copper_Layer_3"}));
}

// Top and bottom blind holes give one process each, with their counts 7 and 8 and marked as
// plated. The buried process and the routing kinds carry no count and no plating, which reads as 0
// and -1. Processes other than holes have no hole type, hence the two blanks after their name in
// the expected text.
TEST(CircuitDataFromProduct, WithoutAStepTheCountsAndFlagsGiveProcesses) {
  auto prod = board(4, "1600=35 x 35 x 35 x 35");
  prod->SetHolesPT(100);
  prod->SetHolesBT(7);
  prod->SetHolesBB(8);
  prod->SetBuriedDepths(2);
  prod->SetPlatedSlots(true);
  prod->SetDepthRoutT(true);
  prod->SetCountersink(true);
  prod->SetBevel(true);
  const TCircuitData cd = TCircuitData::Create(*prod, nullptr);
  QStringList processes;
  for (const TCDProcess& p : cd.Prods[0].Processes)
    processes << QStringLiteral("%1 %2 %3 %4").arg(p.Style, p.Attr.Style).arg(p.Attr.Count).arg(p.Attr.Plated);
  EXPECT_EQ(processes, QStringList({"holes through 100 1", "holes blind 7 1", "holes blind 8 1",
                                    "holes buried 0 -1", "plated_slots  0 -1", "depth_routing  0 -1",
                                    "countersink  0 -1", "edge_bevelling  0 -1"}));
}

// --- package to product ----------------------------------------------------------------------

TEST(CircuitDataToProduct, WithoutProductsOnlyTheHeaderApplies) {
  TCircuitData cd = TCircuitData::Create(
      R"({"open_trade_transfer_package": {"information": {"project": "P", "person": "Ann",
          "company": "Co", "description": "D"}}})");
  // A newly made product supplies the expected build-up and layer count, so the test does not
  // depend on what the defaults are.
  const auto fresh = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  const auto prod = productOf(cd);
  EXPECT_EQ(prod->Name(), "P");
  EXPECT_EQ(prod->PublisherName(), "Ann");
  EXPECT_EQ(prod->OwnerName(), "Co");
  EXPECT_EQ(prod->Description(), "D");
  EXPECT_EQ(prod->Buildup(), fresh->Buildup());
  EXPECT_EQ(prod->Layers(), fresh->Layers());
}

TEST(CircuitDataToProduct, FinishesColoursAndNotes) {
  // A finish that ends up as id 11 is also written into the popup comment, since the id alone
  // would lose the word "GS". A final finish without material counts as id 6, like the empty word
  // in CDFinishID.
  const struct {
    const char* name;
    QStringList layers;  // "function:thickness:material" or with a colour as "legend::;Purple"
    int32_t finish;
    const char* note;
  } cases[] = {
      {"SoftGold", {"final_finish::gwb-2-thermosonic"}, 7, ""},
      {"PlatedGold", {"final_finish::g"}, 9, ""},
      {"OtherFinish", {"final_finish::GS"}, 11, "Final finish: GS"},
      {"NoMaterial", {"final_finish"}, 6, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCircuitData cd = package(layers(c.layers));
    const auto prod = productOf(cd);
    EXPECT_EQ(prod->FinishID(), c.finish);
    EXPECT_EQ(prod->CmtPopup(), QString::fromUtf8(c.note));
    // The name has to follow the id; a product with a new id and an old name would contradict
    // itself.
    EXPECT_EQ(prod->FinishName(), TtrnProduct::SpecCodeName(2, c.finish));
  }
  // With two materials on one finish layer, the comment names both, joined by a comma.
  TCircuitData two = package(R"("layers": [{"function": "final_finish", "materials": ["enig", "g"]}])");
  EXPECT_EQ(productOf(two)->CmtPopup(), "Final finish: enig,g");

  // The layers have no side of their own: what is listed before the copper is top, what follows it
  // is bottom. Purple is no known colour, so the legend gets id 10 and the word goes into the
  // comment, while blue is known and becomes 4. The bottom legend has no colour and gets 5. The
  // flexible soldermask after the copper is read as the bottom cover layer.
  TCircuitData sides = package(
      R"("layers": [{"function": "legend", "layer_attributes": {"color": "purple"}},
                    {"function": "soldermask", "layer_attributes": {"color": "blue"}},
                    {"function": "conductive"},
                    {"function": "soldermask", "flexible": true},
                    {"function": "legend"}, {"function": "thermal"}])");
  const auto prod = productOf(sides);
  EXPECT_EQ(prod->LegendTopID(), 10);
  EXPECT_EQ(prod->CmtPopup(), "Legend top color: purple");
  EXPECT_EQ(prod->SolderTopID(), 4);
  EXPECT_EQ(prod->LegendBotID(), 5);
  EXPECT_EQ(prod->CoverLayerBot(), 3);
  EXPECT_EQ(prod->Layers(), 1);
  EXPECT_EQ(prod->ProdTypeID(), 13);
}

TEST(CircuitDataToProduct, HolesRoutingTestingAndClasses) {
  // A start at copper layer 1, in whatever case, makes a blind process a top one: 5 holes. The
  // next process has no start layer and counts as bottom with 6, which the one starting at layer 3
  // then replaces with 7. The two buried processes have no count and are simply numbered up to 2.
  TCircuitData cd = package(
      R"("sections": [{"name": "A"}, {"name": "B"}],
         "processes": [
           {"function": "holes", "function_attributes": {"number_of_holes": 40, "hole_type": "through"}},
           {"function": "holes", "function_attributes": {"number_of_holes": 5, "hole_type": "blind",
             "layer_start": "COPPER_layer_1", "minimum_designed_annular_ring": 90}},
           {"function": "holes", "function_attributes": {"number_of_holes": 6, "hole_type": "blind"}},
           {"function": "holes", "function_attributes": {"number_of_holes": 7, "hole_type": "blind",
             "layer_start": "Copper_Layer_3"}},
           {"function": "holes", "function_attributes": {"hole_type": "buried"}},
           {"function": "holes", "function_attributes": {"hole_type": "buried"}},
           {"function": "depth_routing"}, {"function": "countersink"}],
         "configuration": {"standards": {"ipc_6012_class": "2", "ipc_6012_copper_plating_thickness_class": "3"}})");
  const auto fresh = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  const auto prod = productOf(cd);
  EXPECT_EQ(prod->HolesNP(), 40);  // "plated" absent: not plated
  // The 40 through holes went to the unplated count, so the plated count must still be the
  // default.
  EXPECT_EQ(prod->HolesPT(), fresh->HolesPT());
  EXPECT_EQ(prod->HolesBT(), 5);
  EXPECT_EQ(prod->HolesBB(), 7);  // the last of a side stays
  EXPECT_EQ(prod->BuriedDepths(), 2);  // one drill set for each buried process
  // The depth routing names no side and sets the bottom flag alone.
  EXPECT_TRUE(prod->DepthRoutB());
  EXPECT_FALSE(prod->DepthRoutT());
  EXPECT_TRUE(prod->Countersink());
  EXPECT_FALSE(prod->Bevel());
  EXPECT_TRUE(prod->Eltest());  // no "testing": electrical test on
  // Class 2 with class-3 plating thickness is enough for 4; no ring class is given here.
  EXPECT_EQ(prod->IPCClass(), 4);
  // The package lists no layers, so it is the two sections that lead to type 9.
  EXPECT_EQ(prod->ProdTypeID(), 9);
}

// A blind process's ring lowers the inner ring, or sets it when the product has none yet.
TEST(CircuitDataToProduct, BlindRingLowersTheInnerRing) {
  // A starting ring of 0 means none yet, so the given value is taken as it is, even -20. A product
  // that has a ring changes only for a positive, smaller value: 150 with 90 gives 90, while 200, 0
  // and -20 leave it at 150.
  const struct {
    int32_t before;
    int32_t ring;
    int32_t after;
  } cases[] = {{150, 90, 90}, {0, 90, 90}, {150, 200, 150}, {150, 0, 150}, {0, 0, 0}, {0, -20, -20}, {150, -20, 150}};
  for (const auto& c : cases) {
    TCircuitData cd = package(QStringLiteral(R"("processes": [{"function": "holes", "function_attributes":
        {"number_of_holes": 3, "hole_type": "blind", "minimum_designed_annular_ring": %1}}])")
                                  .arg(c.ring));
    auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
    prod->SetRingI(c.before);
    // ApplyAttribs works on the product passed in. GetProduct would make a product of its own, and
    // the ring set above would play no part.
    cd.ApplyAttribs(*prod);
    EXPECT_EQ(prod->RingI(), c.after) << c.before << " ring " << c.ring;
  }
}

// Impedance control only from the exact word; class 2 with a class-3 ring or plating is class 2+.
TEST(CircuitDataToProduct, ImpedanceAndClassFromTheConfiguration) {
  // The two testing rows state no standard and still expect class 2, the value a product has
  // without one. "Controlled" with a capital must not switch impedance control on. Class 3 stays 3
  // even with a class-3 ring, since only class 2 is raised to 4.
  const struct {
    const char* configuration;
    bool impCtl;
    int32_t ipcClass;
  } cases[] = {
      {R"("testing": {"impedance": "controlled"})", true, 2},
      {R"("testing": {"impedance": "Controlled"})", false, 2},
      {R"("standards": {"ipc_6012_class": "2", "ipc_6012_annular_ring_class": "3"})", false, 4},
      {R"("standards": {"ipc_6013_class": "2", "ipc_6013_annular_ring_class": "3"})", false, 4},
      {R"("standards": {"ipc_6012_class": "3", "ipc_6012_annular_ring_class": "3"})", false, 3},
      {R"("standards": {"ipc_6012_class": "2", "ipc_6012_annular_ring_class": "2"})", false, 2},
  };
  for (const auto& c : cases) {
    TCircuitData cd = package(QStringLiteral(R"("configuration": {%1})").arg(QLatin1String(c.configuration)));
    const auto prod = productOf(cd);
    EXPECT_EQ(prod->ImpCtl(), c.impCtl) << c.configuration;
    EXPECT_EQ(prod->IPCClass(), c.ipcClass) << c.configuration;
  }
}

// The electrical test is off only when the package says the netlist is not tested.
TEST(CircuitDataToProduct, ElectricalTestUnlessTheNetlistIsOff) {
  const struct {
    const char* configuration;
    bool eltest;
  } cases[] = {
      {R"("testing": {"netlist": true})", true},
      {R"("testing": {"netlist": false})", false},
      {R"("testing": {"impedance": "controlled"})", true},
  };
  for (const auto& c : cases) {
    TCircuitData cd = package(QStringLiteral(R"("configuration": {%1})").arg(QLatin1String(c.configuration)));
    auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
    // Starts from the opposite value, so a pass shows that ApplyAttribs set the flag and did not
    // merely leave it alone.
    prod->SetEltest(!c.eltest);
    cd.ApplyAttribs(*prod);
    EXPECT_EQ(prod->Eltest(), c.eltest) << c.configuration;
  }
}

TEST(CircuitDataToProduct, TracksTakeTheFinerWidth) {
  // The product starts with 150: a given 100 is finer and replaces it, a given 200 is not and
  // leaves 150. The second layer states no width, which must not count as a width of 0.
  for (const auto& [given, expected] : {std::pair{100, 100}, {200, 150}}) {
    TCircuitData cd = package(QStringLiteral(R"("layers": [
        {"order": 1, "function": "conductive", "layer_attributes": {"minimum_track_width": %1}},
        {"order": 2, "function": "conductive"}])")
                                  .arg(given));
    auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
    prod->SetTrackO(150);
    cd.ApplyAttribs(*prod);
    EXPECT_EQ(prod->TrackO(), expected) << given;
  }
}

// The plated through process gives the outer ring, and the inner one only to a multilayer board;
// track and spacing of the first and last copper layer are the outer values, those between the
// inner ones, each the finest given.
TEST(CircuitDataToProduct, ThroughRingTracksAndSpacingsPerLayer) {
  // The markers stand for order, track width and spacing; the cases below fill them one after the
  // other.
  const QString copper = QStringLiteral(
      R"({"order": %1, "function": "conductive", "layer_attributes": {"minimum_track_width": %2, "minimum_spacing_width": %3}})");
  // The ring of 100.4 has to be rounded to the 100 that the test expects.
  const QString through = QStringLiteral(
      R"("processes": [{"function": "holes", "function_attributes": {"number_of_holes": 12, "hole_type": "through",
          "plated": true, "minimum_designed_annular_ring": 100.4}}])");
  // In the four-layer case, layers 1 and 4 give the outer values: track min(120, 110) = 110 and
  // spacing min(130, 125.4), rounded to 125. Layers 2 and 3 give the inner ones: min(90, 80) = 80
  // and min(100, 110) = 100. With two layers there is nothing between, so the inner track and
  // spacing stay at 0 and the inner ring keeps its 7.
  const struct {
    const char* name;
    QStringList layers;
    int32_t trackO, clearO, trackI, clearI, ringI;
  } cases[] = {
      {"FourLayers",
       {copper.arg(1).arg(120).arg(130), copper.arg(2).arg(90).arg(100), copper.arg(3).arg(80).arg(110),
        copper.arg(4).arg(110).arg(125.4)},
       110, 125, 80, 100, 100},
      {"TwoLayers", {copper.arg(1).arg(120).arg(130), copper.arg(2).arg(110).arg(140)}, 110, 130, 0, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCircuitData cd = package(QStringLiteral(R"("layers": [%1], %2)").arg(c.layers.join(','), through));
    auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
    // Zero means that no value is set yet. Starting from the product's defaults could hide the
    // package's values, because only a finer one would replace them.
    for (auto set : {&TtrnProduct::SetTrackO, &TtrnProduct::SetClearO, &TtrnProduct::SetTrackI, &TtrnProduct::SetClearI})
      ((*prod).*set)(0);
    prod->SetRingO(0);
    // A value that occurs nowhere in the package: 7 afterwards means that the inner ring was left
    // alone, 100 that the through process set it.
    prod->SetRingI(7);
    cd.ApplyAttribs(*prod);
    EXPECT_EQ(prod->TrackO(), c.trackO);
    EXPECT_EQ(prod->ClearO(), c.clearO);
    EXPECT_EQ(prod->TrackI(), c.trackI);
    EXPECT_EQ(prod->ClearI(), c.clearI);
    EXPECT_EQ(prod->HolesPT(), 12);
    EXPECT_EQ(prod->RingO(), 100);
    EXPECT_EQ(prod->RingI(), c.ringI);
  }
}

// The lesser layers and processes each set their own flag, by side where they have one.
TEST(CircuitDataToProduct, LesserLayersAndProcessesSetTheirFlags) {
  // The one conductive layer divides the sides: mask and hard gold stand before it and are top,
  // the stiffener stands after it and is bottom. Carbon and the peelable tape have one flag each,
  // without a side.
  TCircuitData cd = package(
      R"("layers": [{"function": "peelable_mask"}, {"function": "hard_gold"}, {"function": "carbon"},
                    {"function": "conductive"},
                    {"function": "peelable_tape"}, {"function": "stiffener"}],
         "processes": [{"function": "plated_slots"}, {"function": "edge_bevelling"}])");
  auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  cd.ApplyAttribs(*prod);
  EXPECT_TRUE(prod->PeelOffTop());
  EXPECT_FALSE(prod->PeelOffBot());
  EXPECT_EQ(prod->GoldAreaTop(), 1);
  EXPECT_EQ(prod->GoldAreaBot(), 0);
  EXPECT_TRUE(prod->Carbon());
  EXPECT_TRUE(prod->Kapton());
  EXPECT_TRUE(prod->StiffenerBot());
  EXPECT_FALSE(prod->StiffenerTop());
  EXPECT_TRUE(prod->PlatedSlots());
  EXPECT_TRUE(prod->Bevel());
  EXPECT_FALSE(prod->Countersink());

  // Now the copper comes first, so mask and gold belong to the bottom and the top flags must stay
  // off.
  TCircuitData bottom = package(
      R"("layers": [{"function": "conductive"}, {"function": "peelable_mask"}, {"function": "hard_gold"},
                    {"function": "stiffener"}])");
  // The variable gets a new product here, so flags set by the first package cannot carry over into
  // the checks below.
  prod = productOf(bottom);
  EXPECT_TRUE(prod->PeelOffBot());
  EXPECT_FALSE(prod->PeelOffTop());
  EXPECT_EQ(prod->GoldAreaBot(), 1);
  EXPECT_FALSE(prod->StiffenerTop());
  EXPECT_FALSE(prod->Carbon());
  EXPECT_FALSE(prod->PlatedSlots());
}

TEST(CircuitDataToProduct, SizesAndPanel) {
  // With a single board the array is no panel: its size_x of 300 is ignored and the board's 100 is
  // taken.
  TCircuitData one = package(
      R"("metrics": {"board": {"size_x": 100, "size_y": 80}, "array": {"boards_total": 1, "size_x": 300}})");
  auto prod = productOf(one);
  EXPECT_EQ(prod->BrdsOnPanel(), 1);
  EXPECT_EQ(prod->SizeX(), 100.0f);
  // For a panel the larger of board and array counts on each axis: x is max(100, 300) = 300 and y
  // is max(80, 50) = 80.
  TCircuitData four = package(
      R"("metrics": {"board": {"size_x": 100, "size_y": 80}, "array": {"boards_total": 4, "size_x": 300, "size_y": 50}})");
  prod = productOf(four);
  EXPECT_EQ(prod->SizeX(), 300.0f);
  EXPECT_EQ(prod->SizeY(), 80.0f);
  // The same rule with the axes the other way round: x stays at the board's 100 and y takes the
  // array's 200.
  TCircuitData narrow = package(
      R"("metrics": {"board": {"size_x": 100, "size_y": 80}, "array": {"boards_total": 2, "size_x": 50, "size_y": 200}})");
  prod = productOf(narrow);
  EXPECT_EQ(prod->SizeX(), 100.0f);
  EXPECT_EQ(prod->SizeY(), 200.0f);
}

// NaN and infinities are absent; sizes, thicknesses and counts out of range are refused with a
// message instead of overflowing a rounding.
// Values are taken as the package gives them, large, negative or not; only what is no number, or
// would overflow 32 bits when rounded, is refused, with a message naming the key.
TEST(CircuitDataToProduct, OnlyUnroundableNumbersAreRefused) {
  // The limit for a rounded value is 2147483647: the 2000000000 holes fit, while a track of 3e9
  // and the values of 1e30 do not. The array's infinite size_x counts as absent, so the board's
  // 5000 stays, and of the two negative y sizes the larger one, -80, is taken.
  TCircuitData cd = package(
      R"("layers": [{"order": 1, "function": "conductive", "thickness": 1e30,
           "layer_attributes": {"minimum_track_width": NaN, "minimum_spacing_width": -5}},
         {"order": 2, "function": "conductive", "thickness": Infinity,
           "layer_attributes": {"minimum_track_width": 3e9}}],
         "processes": [{"function": "holes", "function_attributes": {"number_of_holes": 2000000000,
           "hole_type": "through", "plated": true, "minimum_designed_annular_ring": 1e30}},
           {"function": "holes", "function_attributes": {"number_of_holes": -3, "hole_type": "through"}}],
         "metrics": {"board": {"size_x": 5000, "size_y": -80, "thickness": 1e30},
                     "array": {"boards_total": 2, "size_x": Infinity, "size_y": -100}})");
  const auto fresh = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  const auto prod = productOf(cd);
  EXPECT_EQ(prod->SizeX(), 5000.0f);
  EXPECT_EQ(prod->SizeY(), -80.0f);
  EXPECT_EQ(prod->HolesPT(), 2000000000);
  EXPECT_EQ(prod->HolesNP(), -3);
  // The refused ring must leave the default in place, as must the refused and the absent track
  // width. The spacing of -5 is not refused, but it does not lower the product's spacing either.
  EXPECT_EQ(prod->RingO(), fresh->RingO());
  EXPECT_EQ(prod->TrackO(), fresh->TrackO());
  EXPECT_EQ(prod->ClearO(), fresh->ClearO());
  // Neither the copper thicknesses nor the board thickness can be used, so 35 for each copper and
  // 1600 for the board stand in. The expected text goes through TCompactBuild too, so both sides
  // are compared in the form which that class gives them.
  EXPECT_EQ(prod->Buildup(), TCompactBuild("1600=35 35").fCBD);
  const QString msgs = cd.Msgs.join('\n');
  for (const char* key : {"minimum_track_width: ", "minimum_designed_annular_ring", "circuitdata|layers|thickness",
                          "circuitdata|metrics|board|thickness"})
    EXPECT_TRUE(msgs.contains(QLatin1String(key))) << key;
  // The counterpart of the list above: negative, large or infinite values under these keys pass
  // without a message.
  for (const char* key : {"size_", "number_of_holes", "minimum_spacing_width", "boards_total"})
    EXPECT_FALSE(msgs.contains(QLatin1String(key))) << key;
}

// The refused value reads in the user's number format: a fixed decimal comma, then the system's own
// (ctest runs this suite again under a German locale).
TEST(CircuitDataToProduct, RefusedValueInTheUsersNumberFormat) {
  inCommaAndSystemFormats([&] {
    // The value has a fraction because a whole number such as 25 would look the same with a point
    // or a comma.
    TCircuitData cd = package(R"("metrics": {"board": {"thickness": 25.25}})");
    // Called for its messages alone; the product it returns is dropped.
    productOf(cd);
    EXPECT_TRUE(cd.Msgs.contains(ScopedUserFormat::inUserFormat(QStringLiteral("25.25")).prepend(
        QStringLiteral("Value out of range ignored: circuitdata|metrics|board|thickness: "))))
        << cd.Msgs.join(u'\n').toStdString();
  });
}

// --- stack-up --------------------------------------------------------------------------------

TEST(CircuitDataStackup, DescriptionFromTheLayers) {
  // Copper without a thickness becomes 35, other layers without one become x, and a board
  // thickness that is absent or 0 becomes 1600. The endings tell the kinds apart: -s stiffener, -a
  // adhesive, -t thermal, with P for plating. Soldermasks without a material of their own add no
  // item. The style begins with the number of copper layers: two give 2021, six give 6021.
  const struct {
    const char* name;
    QStringList layers;
    QString extra;
    const char* buildup;
    int32_t style;
  } cases[] = {
      {"PlainFourLayer",
       {"soldermask", "conductive:35", "dielectric:1510:FR4", "conductive:35", "soldermask"},
       R"("metrics": {"board": {"thickness": 1.6}})", "1600=35 1510 35", 2021},
      {"NoThicknesses", {"conductive", "dielectric", "conductive"}, {}, "1600=35 x 35", 2021},
      {"SixLayers",
       {"conductive", "dielectric", "conductive", "dielectric", "conductive", "dielectric",
        "conductive", "dielectric", "conductive", "dielectric", "conductive"},
       R"("metrics": {"board": {"thickness": 0}})", "1600=35 x 35 x 35 x 35 x 35 x 35", 6021},
      {"FlexibleMaskPlatingAndStiffener",
       {"stiffener:300", "plating", "conductive:18", "dielectric:50", "conductive:18"}, {},
       "1600=300-s P 18 50 18", 2021},
      {"AdhesiveAndThermal",
       {"conductive:35", "adhesive:25", "thermal:1500", "dielectric:100", "conductive:35"}, {},
       "1600=35 25-a 1500-t 100 35", 2021},
      {"ThinAdhesiveAndThermal", {"conductive:35", "adhesive", "thermal", "dielectric:100", "conductive:35"},
       {}, "1600=35 x-a x-t 100 35", 2021},
      // Below 1 µm counts as thin before rounding: 0.7 is no 1 µm layer.
      {"BelowOneMicrometre",
       {"stiffener:0.9", "conductive:0.7", "adhesive:0.99", "thermal:0.6", "dielectric:0.71",
        "conductive:0.5"},
       {}, "1600=x-s 35 x-a x-t x 35", 2021},
      {"OneMicrometreAndAbove", {"conductive:1", "dielectric:1.4", "conductive:35"}, {},
       "1600=1 1 35", 2021},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString body = layers(c.layers);
    // The extra part is a further member beside "layers", so it needs the comma in front.
    if (!c.extra.isEmpty()) body += ',' + c.extra;
    TCircuitData cd = package(body);
    const auto prod = productOf(cd);
    // TCompactBuild puts the expected text into the same form as the product's build-up, so
    // spacing and notation cannot cause a difference.
    EXPECT_EQ(prod->Buildup(), TCompactBuild(QString::fromUtf8(c.buildup)).fCBD);
    EXPECT_EQ(prod->StyleID(), c.style);
    EXPECT_EQ(prod->StyleName(), QStringLiteral("%1: Custom buildup").arg(c.style));
  }
  // Without any layer that makes an item, the standard text of the layer count.
  TCircuitData none = package(layers({"legend"}));
  auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  // The layer count has to be set before ApplyStackup is called: a legend makes no item, so the
  // count is the only thing left to choose the standard text by.
  prod->SetLayers(4);
  none.ApplyStackup(*prod);
  EXPECT_EQ(prod->Buildup(), TCompactBuild("1600=P 18 x 35 x 35 x 18 P").fCBD);
}

// Layers that share or lack an "order" are all visited, in a stable order.
TEST(CircuitDataStackup, LayersSharingOrLackingAnOrderAreKept) {
  // The thicknesses all differ, so the result shows where each layer went. Orders 1 to 4 give 12,
  // 50, 18 and 100. The layer without an order, 70, comes after the order 4 layer listed just
  // before it, and the two layers of order 9 keep their listed order, 200 before 35.
  TCircuitData cd = package(
      R"("layers": [{"order": 3, "function": "conductive", "thickness": 18},
                    {"order": 4, "function": "dielectric", "thickness": 100},
                    {"function": "conductive", "thickness": 70},
                    {"order": 9, "function": "dielectric", "thickness": 200},
                    {"order": 9, "function": "conductive", "thickness": 35},
                    {"order": 1, "function": "conductive", "thickness": 12},
                    {"order": 2, "function": "dielectric", "thickness": 50}])");
  const auto prod = productOf(cd);
  EXPECT_EQ(prod->Layers(), 4);
  EXPECT_EQ(prod->Buildup(), TCompactBuild("1600=12 50 18 100 70 200 35").fCBD);
}

TEST(CircuitDataStackup, DefaultDielectricIsTheMostFrequent) {
  // The first row has a clear majority. The second lists B first, beside an A in either case, and
  // the third is a plain tie; both of these expect A.
  const struct {
    QStringList names;
    const char* expected;
  } cases[] = {{{"A", "A", "B"}, "A"}, {{"B", "A", "a"}, "A"}, {{"A", "B"}, "A"}};
  for (const auto& c : cases) {
    // Every dielectric is followed by a copper layer, so n names give a stack with n + 1 coppers
    // and no two dielectrics touch.
    QStringList entries{"conductive"};
    for (const QString& n : c.names) entries << "dielectric::" + n << "conductive";
    // "A" and "a" are two separate materials here, as JSON keys differ by case. Standard and Tg
    // are left out, so those fields are empty in the expected text: name^^^N^M.
    const QString custom =
        R"("materials": {"circuitdata": {"A": {"function": "dielectric", "name": "A", "manufacturer": "M"},
                                         "a": {"function": "dielectric", "name": "a", "manufacturer": "M"},
                                         "B": {"function": "dielectric", "name": "B", "manufacturer": "M"}}})";
    TCircuitData cd = package(layers(entries), custom);
    const auto prod = productOf(cd);
    // Only the default dielectric goes after "|"; the others carry their own material.
    EXPECT_TRUE(prod->Buildup().contains(QStringLiteral("|[\"%1^^^N^M").arg(c.expected)))
        << c.names.join(',').toStdString() << ": " << prod->Buildup().toStdString();
  }
}

TEST(CircuitDataStackup, MaterialSuffixes) {
  // These materials differ in just what decides about a suffix. Fields that are empty at the end
  // are dropped, as in "370HR^4101/126^180", while those in between keep their place. In HF the
  // words "Halogen-free" of the remark become the flag Y and the rest stays as low_loss, with the
  // empty maker field between them.
  const QString custom =
      R"("materials": {"circuitdata": {
           "370HR": {"function": "dielectric", "group": "FR4", "name": "370HR",
                     "attributes": {"ipc_standard": 4101, "ipc_slash_sheet": [126], "tg_min": 180}},
           "Cu": {"function": "conductive", "group": "copper", "name": "Cu"},
           "CuM": {"function": "conductive", "group": "copper", "name": "CuM", "manufacturer": "Foils"},
           "SMX": {"function": "soldermask", "name": "SMX", "attributes": {"ipc_sm_840_class": "H"}},
           "SMS": {"function": "soldermask", "name": "SMS"},
           "FR4T150": {"function": "dielectric", "group": "FR4", "name": "FR4T150",
                       "attributes": {"ipc_standard": 4101, "ipc_slash_sheet": [21], "tg_min": 150}},
           "FR4T110": {"function": "dielectric", "group": "FR4", "name": "FR4T110",
                       "attributes": {"ipc_standard": 4101, "ipc_slash_sheet": [21], "tg_min": 110}},
           "HF": {"function": "dielectric", "group": "FR4", "name": "HF", "remark": "Halogen-free low loss",
                  "attributes": {"ipc_standard": 4101, "ipc_slash_sheet": [126], "tg_min": 180}},
           "Al": {"function": "conductive", "group": "aluminum", "name": "Al"}}})";
  // Rows with three dielectrics put the material under test in the middle, so the two unnamed ones
  // are in the majority and it does not become the default, which would move its suffix to the
  // end. A Tg of 150 earns a suffix, 110 does not. A rigid mask makes an item only when its
  // material says something of its own: SMX gives SM with a suffix, SMS nothing. A flexible mask
  // is always an item, with x for a thickness that is absent or below 1.
  const struct {
    const char* name;
    QStringList layers;
    const char* items;
    const char* body = nullptr;  // layers written out where the entries cannot say it
  } cases[] = {
      {"StandardCopperNoSuffix", {"conductive:35:Cu", "dielectric:100", "conductive:35"}, "35 100 35"},
      {"CopperWithMakerHasSuffix", {"conductive:35:CuM", "dielectric:100", "conductive:35"},
       R"(35}["CuM^^^N^Foils"] 100 35)"},
      {"NonStandardDielectricNotDefault",
       {"conductive:35", "dielectric:100", "conductive:35", "dielectric:200:370HR", "conductive:35",
        "dielectric:100", "conductive:35"},
       R"(35 100 35 200}["370HR^4101/126^180"] 35 100 35)"},
      {"RigidMaskWithOwnMaterial", {"soldermask::SMX", "conductive:35", "soldermask::SMS"},
       R"(SM}["SMX^SM-840/H"] 35)"},
      {"FlexibleMaskWithThickness", {}, "35 25-l",
       R"("layers": [{"order": 1, "function": "conductive", "thickness": 35},
                     {"order": 2, "function": "soldermask", "flexible": true, "thickness": 25}])"},
      {"ThinFlexibleMaskWithOwnMaterial", {}, R"(35 x-l}["SMX^SM-840/H"])",
       R"("layers": [{"order": 1, "function": "conductive", "thickness": 35},
                     {"order": 2, "function": "soldermask", "flexible": true, "materials": ["SMX"]}])"},
      {"FlexibleMaskBelowOneMicrometre", {}, R"(35 x-l}["SMX^SM-840/H"])",
       R"("layers": [{"order": 1, "function": "conductive", "thickness": 35},
                     {"order": 2, "function": "soldermask", "flexible": true, "thickness": 0.8,
                      "materials": ["SMX"]}])"},
      {"TgAbove110HasSuffix",
       {"conductive:35", "dielectric:100", "conductive:35", "dielectric:200:FR4T150", "conductive:35",
        "dielectric:100", "conductive:35"},
       R"(35 100 35 200}["FR4T150^4101/21^150"] 35 100 35)"},
      {"Tg110IsStandard",
       {"conductive:35", "dielectric:100", "conductive:35", "dielectric:200:FR4T110", "conductive:35",
        "dielectric:100", "conductive:35"},
       "35 100 35 200 35 100 35"},
      {"HalogenFreeFromTheRemark",
       {"conductive:35", "dielectric:100", "conductive:35", "dielectric:200:HF", "conductive:35",
        "dielectric:100", "conductive:35"},
       R"(35 100 35 200}["HF^4101/126^180^Y^^low_loss"] 35 100 35)"},
      {"AluminiumIsStandardOnlyAsThermal", {"conductive:35", "dielectric:100", "thermal:1500:Al"},
       "35 100 1500-t"},
      {"AluminiumCopperHasSuffix", {"conductive:35:Al", "dielectric:100", "conductive:35"},
       R"(35}["Al"] 100 35)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString body = c.body ? QString::fromUtf8(c.body) : layers(c.layers);
    // The same custom materials go with every case, so a material that no layer names must leave
    // no trace in the build-up.
    TCircuitData cd = package(body, custom);
    const auto prod = productOf(cd);
    EXPECT_EQ(prod->Buildup(), TCompactBuild(QStringLiteral("1600=") + c.items).fCBD);
  }
  // The same laminate as the default: no layer carries it, the description ends with it.
  TCircuitData cd = package(layers({"conductive:35", "dielectric:200:370HR", "conductive:35"}), custom);
  EXPECT_EQ(productOf(cd)->Buildup(), TCompactBuild(R"(1600=35 200 35|["370HR^4101/126^180"])").fCBD);
}

// --- both ways -------------------------------------------------------------------------------

// Product, package text, product: what the package can carry comes back, through the real
// build-up parser, also a laminate whose name holds blanks and signs (the layer names it by
// its name, the custom section by its key).
TEST(CircuitDataRoundTrip, ProductPackageProduct) {
  FixedClock clock;
  // The middle dielectric alone names a laminate; the outer two are the default. That way the
  // suffix has to survive on its own layer.
  auto prod = board(4, R"(1600=35 200 35 1000}["Lam_X+_5^4101/126^180^N^Maker"] 35 200 35)");
  // Both sizes can be held exactly in binary, so they can be compared for equality after the way
  // through text.
  prod->SetSizeX(120.5f);
  prod->SetSizeY(80.25f);
  // Finish and colours are ids that have a word in the package vocabulary, enig for 3, white for 5
  // and blue for 4; an id without one could not come back.
  prod->SetFinishID(3);
  prod->SetLegendTopID(5);
  prod->SetSolderTopID(4);
  prod->SetSolderBotID(4);
  prod->SetIPCClass(3);
  prod->SetHolesPT(321);
  prod->SetHolesNP(12);
  prod->SetEltest(true);
  TCircuitData out = TCircuitData::Create(*prod, nullptr);
  const QString text = out.WriteJSON();
  EXPECT_EQ(cdPeersRejected({text.toUtf8()}), QString());
  // Read into a second object, so that nothing but the text links the two products.
  TCircuitData in = TCircuitData::Create(text);
  // A message here would mean that the writer produces something the reader does not know or
  // refuses.
  EXPECT_TRUE(in.Msgs.isEmpty()) << in.Msgs.join('\n').toStdString();
  const auto back = in.GetProduct();
  EXPECT_EQ(back->Layers(), 4);
  EXPECT_EQ(back->SizeX(), 120.5f);
  EXPECT_EQ(back->SizeY(), 80.25f);
  EXPECT_EQ(back->FinishID(), 3);
  EXPECT_EQ(back->LegendTopID(), 5);
  EXPECT_EQ(back->SolderTopID(), 4);
  EXPECT_EQ(back->SolderBotID(), 4);
  EXPECT_EQ(back->IPCClass(), 3);
  EXPECT_EQ(back->HolesPT(), 321);
  EXPECT_EQ(back->HolesNP(), 12);
  EXPECT_TRUE(back->Eltest());
  // Compared with the build-up as the product has parsed it, not with the string given above,
  // because the way back ends in the parsed form as well.
  EXPECT_EQ(back->Buildup(), prod->Build().fCBD) << text.toStdString();
}
