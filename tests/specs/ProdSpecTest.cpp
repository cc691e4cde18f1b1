#include "SavedFields.h"
#include "ScopedUserFormat.h"
#include "TestPaths.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/FakeProductBackend.h"
#include "product/trnProduct.h"
#include "specs/BevelDrawing.h"
#include "specs/ProdSpecSession.h"
#include "specs/dlgConfigBevel.h"
#include "specs/dlgSelectStackup.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecJig.h"
#include "specs/fraProdSpecOpt.h"
#include "specs/fraProdSpecStat.h"
#include "specs/fraStackViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString fixture(const QString& name) {
  QFile f(testDataDir() + u"/products/"_s + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QStringList lines(const TtrnProduct& p) { return p.NVPs().split(u"\r\n"_s, Qt::SkipEmptyParts); }

// The lines of b that a does not have, and those of a that b lost ("-" in front).
QStringList diff(const QStringList& a, const QStringList& b) {
  QStringList out;
  for (const QString& l : a)
    if (!b.contains(l)) out << u"-"_s + l;
  for (const QString& l : b)
    if (!a.contains(l)) out << l;
  return out;
}

struct Session {
  explicit Session(bool freePrice = false, bool office = false) {
    SetProdSpecSessionForTesting(ProdSpecSession{true, true, freePrice, office, 1});
  }
  ~Session() { SetProdSpecSessionForTesting(std::nullopt); }
};

// Picks the list item with this ID as a user would: open the list, move, press Enter.
void choose(QComboBox* c, int32_t id) {
  const int index = c->findData(id);
  ASSERT_GE(index, 0) << "no item " << id;
  c->setFocus();
  c->showPopup();
  QTest::qWait(1);
  c->setCurrentIndex(index);
  emit c->activated(index);
  c->hidePopup();
}

// A check box without caption: click its indicator.
void clickBox(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

struct Container {
  explicit Container(TtrnProduct& p, bool editable = true) {
    w.resize(700, 700);
    w.SetShowOpt(true);
    w.SetProduct(&p);
    if (editable) w.EnableProductControls(true);
    w.show();
  }
  TfraProdSpec w;
};

QList<int> shownTabs(const TfraProdSpec& w) {
  QList<int> shown;
  for (int t = 0; t < stCount; ++t)
    if (w.TabShown(static_cast<TSpecTab>(t))) shown << t;
  return shown;
}

}  // namespace

// --- edits round-trip into the specification text ---------------------------------------------

TEST(ProdSpecBrd, EditsRoundTripIntoTheSpecificationText) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  Session session(false, true);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetFinishID(1);  // the old standard IDs
  p.SetSolderTopID(1);
  p.SetLegendTopID(1);
  p.SetStyleName(u"2001: Standard 1.6mm 1oz"_s);
  Container c(p);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  // A shown value longer than its field is read from its start.
  EXPECT_EQ(brd->edtStackup->text(), u"2001: Standard 1.6mm 1oz"_s);
  EXPECT_EQ(brd->edtStackup->cursorPosition(), 0);
  EXPECT_EQ(brd->cmbFinish->currentData().toInt(), 6);
  EXPECT_EQ(brd->cmbFinish->currentText(), u"Lead-free HASL [2-40um]"_s);
  EXPECT_EQ(brd->cmbSolderT->currentText(), u"Green"_s);
  EXPECT_EQ(brd->cmbLegendT->currentText(), u"White"_s);

  choose(brd->cmbFinish, 11);
  EXPECT_TRUE(brd->rowCmt->isVisibleTo(brd));  // the "other" row opens
  typeInto(brd->edtCmt, u"Gold flash"_s);
  clickBox(brd->chkBevel);
  TdlgConfigBevel::Runner previous = TdlgConfigBevel::SetRunnerForTesting([](TdlgConfigBevel& d) {
    d.nbBackoff->setValue(0.7);
    d.nbAngle->setValue(45);
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(brd->btnBevel->isVisibleTo(brd));
  QTest::mouseClick(brd->btnBevel, Qt::LeftButton);
  TdlgConfigBevel::SetRunnerForTesting(previous);
  EXPECT_EQ(brd->btnBevel->text(), u"45°/0.7mm"_s);
  typeInto(brd->edtSizeX, u"120.5"_s);

  c.w.Product();
  const QStringList l = lines(p);
  for (const char16_t* want : {u"SurfaceFinishID=11", u"MatlCmt=Gold flash", u"Bevel=YES", u"SizeX=120.5",
                               u"SolderBotID=4"})
    EXPECT_TRUE(l.contains(QString::fromUtf16(want))) << QString::fromUtf16(want).toStdString();
  EXPECT_EQ(p.SolderTopID(), 6);
  EXPECT_EQ(p.LegendTopID(), 5);
  EXPECT_EQ(p.BevelAngle(), 45);
  EXPECT_EQ(p.BevelBackoff(), 700);
}

// Every value a user enters on a board reaches the product; what the board does not show is
// written empty.
TEST(ProdSpecBrd, TypedFieldsAreSaved) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};
  Session session(false, true);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetMinTCond(2.5f);
  Container c(p);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  const auto flip = [&](const char* field, QCheckBox* box, std::function<bool()> stored) {
    return SavedField{field, [=] { clickBox(box); }, [=] { return savedNumber(stored()); },
                      savedNumber(!box->isChecked())};
  };
  expectSaved([&] { c.w.Product(); }, {
      {"SizeY", [&] { typeInto(brd->edtSizeY, u"77.5"_s); }, [&] { return savedNumber(p.SizeY()); },
       u"77.5"_s},
      {"GoldAreaTop", [&] { typeInto(brd->edtGoldT, u"12.5"_s); },
       [&] { return savedNumber(p.GoldAreaTop()); }, u"12.5"_s},
      {"GoldAreaBot", [&] { typeInto(brd->edtGoldB, u"3.25"_s); },
       [&] { return savedNumber(p.GoldAreaBot()); }, u"3.25"_s},
      {"ViaFilling", [&] { brd->cmbVia->setFocus(); brd->cmbVia->setCurrentIndex(2); },
       [&] { return savedNumber(p.ViaFilling()); }, u"2"_s},
      flip("Scoring", brd->chkScoring, [&] { return p.Scoring(); }),
      flip("PeelOffTop", brd->chkPeelTop, [&] { return p.PeelOffTop(); }),
      flip("PeelOffBot", brd->chkPeelBot, [&] { return p.PeelOffBot(); }),
      flip("Microvias", brd->chkUVias, [&] { return p.Microvias(); }),
      flip("PlatedSlots", brd->chkSlots, [&] { return p.PlatedSlots(); }),
      flip("Countersink", brd->chkSink, [&] { return p.Countersink(); }),
      flip("Carbon", brd->chkCarbon, [&] { return p.Carbon(); }),
      flip("Kapton", brd->chkKapton, [&] { return p.Kapton(); }),
      flip("DepthRoutT", brd->chkDRoutT, [&] { return p.DepthRoutT(); }),
      flip("DepthRoutB", brd->chkDRoutB, [&] { return p.DepthRoutB(); }),
      flip("HalfMoon", brd->chkHalfMoon, [&] { return p.HalfMoon(); }),
      {"MinTCond (hidden)", [] {}, [&] { return savedNumber(p.MinTCond()); }, u"0"_s},
  });

  // A flex build shows its stiffeners.
  brd->SetStackup(2021, u"2021: Custom buildup"_s, u"100=P 18-f 25-fl x-f 18-f P"_s);
  expectSaved([&] { c.w.Product(); }, {
      flip("StiffenerTop", brd->chkStiffT, [&] { return p.StiffenerTop(); }),
      flip("StiffenerBot", brd->chkStiffB, [&] { return p.StiffenerBot(); }),
  });

  // A rigid-flex board counts its flex layers.
  TtrnProduct rigidFlex(fixture(u"board-2layer.txt"_s));
  rigidFlex.SetFlexLayers(1);
  c.w.SetProduct(&rigidFlex);
  c.w.EnableProductControls(true);
  ASSERT_TRUE(brd->edtFlex->isVisibleTo(brd));
  expectSaved([&] { c.w.Product(); }, {
      {"FlexLayers", [&] { typeInto(brd->edtFlex, u"2"_s); },
       [&] { return savedNumber(rigidFlex.FlexLayers()); }, u"2"_s},
  });
}

// Each choice that costs extra marks its control on a stored product; the value on the other
// side of its condition leaves the control plain.
TEST(ProdSpecBrd, ExtraCostChoicesAreMarked) {
  using Frame = TfraProdSpecBrd;
  const auto id = [](QComboBox* c, int32_t v) {
    const int i = c->findData(v);
    EXPECT_GE(i, 0) << "no item " << v;
    c->setCurrentIndex(i);
  };
  // The first item of the list whose ID is none of these.
  const auto other = [](QComboBox* c, std::initializer_list<int32_t> not_) {
    for (int i = 0; i < c->count(); ++i)
      if (std::find(not_.begin(), not_.end(), c->itemData(i).toInt()) == not_.end()) {
        c->setCurrentIndex(i);
        return;
      }
    ADD_FAILURE() << "no other item";
  };
  const auto box = [](QCheckBox* Frame::*b) { return [b](Frame& f, bool on) { (f.*b)->setChecked(on); }; };
  const auto text = [](QLineEdit* Frame::*e, const char16_t* off, const char16_t* on) {
    return [=](Frame& f, bool v) { (f.*e)->setText(QString::fromUtf16(v ? on : off)); };
  };
  using Widget = std::function<QWidget*(Frame&)>;
  const auto W = [](auto Frame::*m) { return Widget([m](Frame& f) -> QWidget* { return f.*m; }); };
  struct Case {
    const char* name;
    const char16_t* file;
    std::function<void(Frame&, bool)> set;
    Widget marked;
  };
  // clang-format off
  const Case cases[] = {
      {"finish", u"board-2layer.txt", [&](Frame& f, bool on) { on ? other(f.cmbFinish, {6}) : id(f.cmbFinish, 6); },
       W(&Frame::edtFinish)},
      {"scoring", u"board-2layer.txt", box(&Frame::chkScoring), W(&Frame::lblScoring)},
      {"countersink", u"board-2layer.txt", box(&Frame::chkSink), W(&Frame::lblSink)},
      {"microvias", u"board-2layer.txt", box(&Frame::chkUVias), W(&Frame::lblUVias)},
      {"bevel", u"board-2layer.txt", box(&Frame::chkBevel), W(&Frame::lblBevel)},
      {"plated slots", u"board-2layer.txt", box(&Frame::chkSlots), W(&Frame::lblSlots)},
      {"carbon", u"board-2layer.txt", box(&Frame::chkCarbon), W(&Frame::lblCarbon)},
      {"kapton", u"board-2layer.txt", box(&Frame::chkKapton), W(&Frame::lblKapton)},
      {"half moon", u"board-2layer.txt", box(&Frame::chkHalfMoon), W(&Frame::lblHalfMoon)},
      {"via filling", u"board-2layer.txt", [](Frame& f, bool on) { f.cmbVia->setCurrentIndex(on ? 1 : 0); },
       W(&Frame::edtVia)},
      {"flex layers", u"rigidflex.txt", text(&Frame::edtFlex, u"0", u"1"), W(&Frame::lblFlex)},
      {"solder top green", u"board-2layer.txt", [&](Frame& f, bool on) { on ? other(f.cmbSolderT, {2, 6}) : id(f.cmbSolderT, 6); },
       W(&Frame::edtSolderT)},
      {"solder bottom", u"board-2layer.txt", [&](Frame& f, bool on) { on ? other(f.cmbSolderB, {2, 6}) : id(f.cmbSolderB, 2); },
       W(&Frame::edtSolderB)},
      {"legend top", u"board-2layer.txt", [&](Frame& f, bool on) { on ? other(f.cmbLegendT, {2, 5}) : id(f.cmbLegendT, 5); },
       W(&Frame::edtLegendT)},
      {"legend bottom", u"board-2layer.txt", [&](Frame& f, bool on) { on ? other(f.cmbLegendB, {2, 5}) : id(f.cmbLegendB, 2); },
       W(&Frame::edtLegendB)},
      {"comment", u"board-2layer.txt", text(&Frame::edtCmt, u"", u"x"), W(&Frame::edtCmt)},
      {"gold top", u"board-2layer.txt", text(&Frame::edtGoldT, u"0", u"1"), W(&Frame::edtGoldT)},
      {"gold bottom", u"board-2layer.txt", text(&Frame::edtGoldB, u"0", u"1"), W(&Frame::edtGoldB)},
      {"peel-off bottom", u"board-2layer.txt", box(&Frame::chkPeelBot), W(&Frame::lblPeel)},
      {"depth routing top", u"board-2layer.txt", box(&Frame::chkDRoutT), W(&Frame::lblDRout)},
      {"stiffener bottom", u"flex.txt", box(&Frame::chkStiffB), W(&Frame::lblStiff)},
      {"cover layer top", u"flex.txt", [&](Frame& f, bool on) { on ? other(f.cmbCoverT, {0, 1, 2}) : id(f.cmbCoverT, 2); },
       W(&Frame::lblCovLay)},
      {"copper (with its plating)", u"board-2layer.txt",
       [](Frame& f, bool on) { f.SetStackup(2021, u"2021: Custom buildup"_s, on ? u"1600=P 35 x 35 P"_s : u"1600=P 18 x 18 P"_s); },
       W(&Frame::edtStackup)},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
      TtrnProduct p(fixture(QString::fromUtf16(c.file)));
      if (p.ProdID() == 0) p.SetProdID(1);
      Frame f;
      f.SetProduct(&p);
      f.EnableProductControls(true);
      c.set(f, on);
      f.HighlightControls();
      EXPECT_EQ(c.marked(f)->property("marked").toBool(), on);
    }
  }
}

TEST(ProdSpecBrd, FlexBuildTurnsARigidBoardIntoAFlexBoard) {
  Session session(false, true);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  Container c(p);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  EXPECT_FALSE(brd->chkStiffT->isVisibleTo(brd));
  brd->SetStackup(2021, u"2021: Custom buildup"_s, u"100=P 18-f 25-fl x-f 18-f P"_s);
  EXPECT_TRUE(brd->chkStiffT->isVisibleTo(brd));
  EXPECT_TRUE(brd->lblCovLay->isVisibleTo(brd));
  c.w.Product();
  EXPECT_TRUE(lines(p).contains(u"ProductTypeID=5"_s));
}

// The build chosen with "Select" becomes the product's stack-up: its ID, title, layer count and
// build text; in variant mode through the list of builds, otherwise through the free chooser.
TEST(ProdSpecBrd, SelectedStackupReachesTheProduct) {
  Session session(false, true);
  const struct {
    const char* name;
    bool variant;
    int32_t id;
    QString title, build;
  } choices[] = {
      {"standard build", false, 4001, u"4001: Standard 1.6mm 4 layers"_s, u"1600=P 18 x 35 x 35 x 18 P"_s},
      {"custom build", false, 2021, u"2021: Custom buildup"_s, u"1200=P 35 x 35 P"_s},
      {"variant", true, 2002, u"2002: Standard 0.8mm"_s, u"800=P 35 x 35 P"_s},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.name);
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    Container c(p);
    TfraProdSpecBrd* brd = c.w.FrameBrd();
    if (choice.variant) brd->SetVariantMode(true);
    const TdlgSelectStackup::Runner previous =
        TdlgSelectStackup::SetRunnerForTesting([&](TdlgSelectStackup& dlg) {
          // Only the free chooser lets the user change the layer count.
          EXPECT_EQ(dlg.cmbLayer->isVisibleTo(&dlg), !choice.variant);
          dlg.BuildHandler(choice.title, choice.build, choice.id);
          return int(QDialog::Accepted);
        });
    brd->SelectStackup();
    TdlgSelectStackup::SetRunnerForTesting(previous);
    EXPECT_EQ(brd->edtStackup->text(), choice.title);
    c.w.Product();
    EXPECT_EQ(p.StyleID(), choice.id);
    EXPECT_EQ(p.StyleName(), choice.title);
    EXPECT_EQ(p.Layers(), choice.id / 1000);
    EXPECT_EQ(p.Buildup(), choice.build);
  }
}

// A build of another kind family chosen with "Select" changes the board's kind: a rigid build
// makes a rigid-flex board rigid (no flex layers, no flex row), a rigid-flex build makes a rigid
// board rigid-flex with the build's flex layers.
TEST(ProdSpecBrd, SelectedBuildOfAnotherKindChangesTheBoardsKind) {
  Session session(false, true);
  const struct {
    const char* name;
    const char16_t* fixture;
    int32_t id;
    QString title, build;
    int32_t type, flexLayers;
  } choices[] = {
      {"rigid build for a rigid-flex board", u"rigidflex.txt", 4001,
       u"4001: Standard 1.6mm 4 layers"_s, u"1600=P 18 x 35 x 35 x 18 P"_s, 1, 0},
      {"rigid-flex build for a rigid board", u"board-2layer.txt", 4021, u"4021: Custom buildup"_s,
       u"1200=P 18 1x1080 18-f 50-f 18-f 1x1080 18 P"_s, 9, 2},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.name);
    TtrnProduct p(fixture(QString::fromUtf16(choice.fixture)));
    Container c(p);
    TfraProdSpecBrd* brd = c.w.FrameBrd();
    const TdlgSelectStackup::Runner previous =
        TdlgSelectStackup::SetRunnerForTesting([&](TdlgSelectStackup& dlg) {
          dlg.BuildHandler(choice.title, choice.build, choice.id);
          return int(QDialog::Accepted);
        });
    QTest::mouseClick(brd->btnSelect, Qt::LeftButton);
    TdlgSelectStackup::SetRunnerForTesting(previous);
    EXPECT_EQ(brd->edtFlex->isVisibleTo(brd), choice.type == 9);
    EXPECT_EQ(brd->edtFlex->text(), QString::number(choice.flexLayers));
    c.w.Product();
    EXPECT_EQ(p.ProdTypeID(), choice.type);
    EXPECT_EQ(p.FlexLayers(), choice.flexLayers);
    EXPECT_EQ(p.StyleID(), choice.id);
  }
}

// An "other" cover layer (ID 10) shows the specification text, as the other "other" choices do;
// its stored ID and name are saved unchanged.
TEST(ProdSpecBrd, OtherCoverLayerShowsTheSpecificationText) {
  Session session(false, true);
  TtrnProduct p(fixture(u"rigidflex.txt"_s));
  p.SetCoverLayerTop(10);
  p.SetCoverLayerTopName(u"Purple"_s);
  p.SetMatlCmt(u"Purple coverlay, 25um"_s);
  Container c(p, false);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  ASSERT_TRUE(brd->edtCoverT->isVisibleTo(brd));
  EXPECT_EQ(brd->edtCoverT->text(), u"Purple coverlay, 25um"_s);
  EXPECT_EQ(brd->edtCoverB->text(), u"Natural (Yellow)"_s);  // ID 3 shows its item
  c.w.Product();
  EXPECT_EQ(p.CoverLayerTop(), 10);
  EXPECT_EQ(p.CoverLayerTopName(), u"Purple"_s);
}

// In the import window the chooser draws the board's drill spans, which the frame asks the window
// for through OnDepthsReq; without an answer it draws the through drill alone.
TEST(ProdSpecBrd, ImportChooserDrawsTheDrillSpansTheWindowGives) {
  Session session(false, true);
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked);
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    Container c(p);
    TfraProdSpecBrd* brd = c.w.FrameBrd();
    brd->SetImportMode(true);
    QObject* sender = nullptr;
    if (asked)
      brd->OnDepthsReq = [&](QObject* s) {
        sender = s;
        return u"766,719,1282"_s;
      };
    QString given, drawn;
    const TdlgSelectStackup::Runner previous =
        TdlgSelectStackup::SetRunnerForTesting([&](TdlgSelectStackup& dlg) {
          given = dlg.ProdDrills();
          dlg.BuildHandler(u"2002: Standard 0.8mm"_s, u"800=P 35 x 35 P"_s, 2002);
          drawn = dlg.FStackVwr->ProdDrills();
          return int(QDialog::Accepted);
        });
    brd->SelectStackup();
    TdlgSelectStackup::SetRunnerForTesting(previous);
    const QString spans = asked ? u"766,719,1282"_s : u"766"_s;
    EXPECT_EQ(given, spans);
    EXPECT_EQ(drawn, spans);
    EXPECT_EQ(sender, asked ? static_cast<QObject*>(brd->btnSelect) : nullptr);
    EXPECT_EQ(brd->edtStackup->text(), u"2002: Standard 0.8mm"_s);
  }
}

// "Get custom stackup by product number...": only a board with a custom build of the same layer
// count lends its build, which then opens in the custom-build dialog.
TEST(ProdSpecBrd, CustomStackupOfAnotherProduct) {
  Session session(false, true);
  FakeProductBackend server;
  const QString borrowed = u"1200=P 35 x 35 P"_s;
  server.productIds = {{u"C2"_s, 11}, {u"S2"_s, 12}, {u"C4"_s, 13}};
  server.specs[11] = FakeProductBackend::specRow(
      u"ProductTypeID=1\r\nLayers=2\r\nStyleID=2021\r\nBuildup="_s + borrowed);
  server.specs[12] = FakeProductBackend::specRow(
      u"ProductTypeID=1\r\nLayers=2\r\nStyleID=2001\r\nBuildup=1550=P 18 x 18 P"_s);
  server.specs[13] = FakeProductBackend::specRow(
      u"ProductTypeID=1\r\nLayers=4\r\nStyleID=4021\r\nBuildup=1600=P 18 x 35 x 35 x 18 P"_s);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  Container c(p);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  int dialogs = 0;
  const TdlgSelectStackup::Runner previous =
      TdlgSelectStackup::SetRunnerForTesting([&](TdlgSelectStackup&) {
        ++dialogs;
        return int(QDialog::Rejected);
      });
  // clang-format off
  const struct { const char16_t* number; const char16_t* error; } refused[] = {
      {u"X9", u"Product X9 not found"},
      {u"S2", u"No custom stackup with 2 layers found for S2"},  // a standard build
      {u"C4", u"No custom stackup with 2 layers found for C4"},  // custom, but 4 layers
  };
  // clang-format on
  for (const auto& r : refused) {
    SCOPED_TRACE(QString::fromUtf16(r.number).toStdString());
    ScriptedInputs inputs({QString::fromUtf16(r.number)});
    ScriptedMessages messages;
    brd->GetCustomStackup();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(r.error)});
  }
  EXPECT_EQ(dialogs, 0);
  {
    ScriptedInputs inputs({u"C2"_s});
    brd->GetCustomStackup();
    EXPECT_EQ(inputs.textRequests()[0].caption, u"Get custom stackup"_s);
    EXPECT_EQ(inputs.textRequests()[0].prompt, u"Product number:"_s);
  }
  EXPECT_EQ(dialogs, 1);
  TdlgSelectStackup::SetRunnerForTesting(previous);
  c.w.Product();
  EXPECT_TRUE(lines(p).contains(u"Buildup="_s + borrowed)) << p.NVPs().toStdString();
}

TEST(ProdSpecBrd, GetterWritesNothingWhenTheBuildIsUnknown) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetBuildup({});
  p.SetStyleID(4099);
  Container c(p);
  typeInto(c.w.FrameBrd()->edtSizeX, u"55"_s);
  const QString before = p.NVPs();
  try {
    c.w.Product();
    ADD_FAILURE() << "no error";
  } catch (const EProductSpecError& e) {
    EXPECT_EQ(e.Message(), u"Unable to retrieve compact build description for stackup 4099"_s);
  }
  EXPECT_EQ(p.NVPs(), before);  // the size typed was not written either
}

TEST(ProdSpecBrd, CanSaveNamesTheFirstMissingChoice) {
  Session session(false, true);
  TtrnProduct p;
  p.SetProdTypeID(1);
  Container c(p);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  // Each save attempt shows one message; mending it through the controls brings the next.
  const std::function<void()> fixes[] = {
      [&] { brd->SetStackup(2001, u"2001: Standard 1.6mm"_s, {}); },
      [&] { choose(brd->cmbLegendT, 5); },
      [&] { choose(brd->cmbLegendB, 10); },
      [&] { choose(brd->cmbSolderT, 6); },
      [&] { choose(brd->cmbSolderB, 6); },
      [&] { choose(brd->cmbFinish, 11); },
      [&] { choose(brd->cmbFinish, 3); },
      [&] { typeInto(brd->edtCmt, u"matt blue legend"_s); }};
  ScriptedMessages messages;
  for (const auto& fix : fixes) {
    EXPECT_FALSE(c.w.CanSave());
    fix();
  }
  EXPECT_TRUE(brd->CanSave());
  QStringList texts;
  for (const MessageRequest& r : messages.requests()) {
    EXPECT_EQ(r.kind, MsgKind::Error);
    texts << r.text;
  }
  EXPECT_EQ(texts, (QStringList{u"You must select a stackup"_s, u"You must select a legend top color"_s,
                                u"You must select a legend bottom color"_s, u"You must select a soldermask top color"_s,
                                u"You must select a soldermask bottom color"_s, u"You must select a surface finish"_s,
                                u"You must specify the \"other\" surface finish"_s,
                                u"You must specify the \"other\" color"_s}));
}

TEST(ProdSpecBrd, VariantModeKeepsTheSizeAndStaysEditable) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  TfraProdSpec w;
  w.SetShowOpt(true);
  w.SetProduct(&p);
  w.SetVariantMode(true);
  TfraProdSpecBrd* brd = w.FrameBrd();
  EXPECT_TRUE(brd->edtSizeX->isReadOnly());
  EXPECT_TRUE(brd->cmbFinish->isEnabled());
  EXPECT_FALSE(w.TabShown(stStats));
  EXPECT_FALSE(w.pnlBottom->isVisibleTo(&w));
  TtrnProduct other(fixture(u"mbb.txt"_s));
  w.SetProduct(&other);  // every assignment comes back editable
  EXPECT_FALSE(w.edtName->isReadOnly());
  EXPECT_TRUE(brd->cmbFinish->isEnabled());
  EXPECT_TRUE(w.edtArt->isVisibleTo(&w));  // variant mode shows article and description
}

TEST(ProdSpecBrd, OfficeOnlyItemsAndTheSameColourWarning) {
  {
    Session session(false, false);
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    p.SetFinishID(7);  // soft gold: office only
    p.SetFinishName({});
    Container c(p, false);
    TfraProdSpecBrd* brd = c.w.FrameBrd();
    EXPECT_EQ(brd->cmbFinish->findData(7), -1);
    EXPECT_EQ(brd->cmbFinish->currentIndex(), -1);
    EXPECT_EQ(brd->edtFinish->text(), u"Soft gold (wire bondable)"_s);
    EXPECT_EQ(brd->cmbLegendT->count(), 6);
  }
  Session session(false, true);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  Container c(p);
  TfraProdSpecBrd* brd = c.w.FrameBrd();
  ScriptedMessages messages;
  choose(brd->cmbSolderT, 3);
  choose(brd->cmbLegendT, 3);
  choose(brd->cmbSolderB, 2);
  choose(brd->cmbLegendB, 2);  // "None" on both sides warns of nothing
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].text, u"WARNING: Notation color is the same as solder mask color on top side"_s);
}

// --- statistics --------------------------------------------------------------------------------

TEST(ProdSpecStat, CountsAndMinimumsRoundTrip) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetTrackO(100);
  Container c(p);
  TfraProdSpecStat* stat = c.w.FrameStat();
  c.w.pag->setCurrentIndex(stStats);
  typeInto(stat->edtHoleP, u"12+3"_s);
  EXPECT_TRUE(stat->LeaveCountField(stat->edtHoleP));
  EXPECT_EQ(stat->edtHoleP->text(), u"15"_s);
  typeInto(stat->edtHoleU, u"12-3"_s);
  EXPECT_TRUE(stat->LeaveCountField(stat->edtHoleU));
  {
    ScriptedMessages messages;
    typeInto(stat->edtToolU, u"3-12"_s);
    EXPECT_FALSE(stat->LeaveCountField(stat->edtToolU));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text,
              u"3-12 is not a valid formula for Qty Tools Unplated.\r\nYou must enter a non-negative integer value, or a formula (i+j or i-j) that calculates to a non-negative integer value."_s);
    EXPECT_FALSE(stat->CanSave());
    EXPECT_EQ(messages.requests().back().text, u"Unplated tools must be a non-negative integer"_s);
    typeInto(stat->edtToolU, u"2"_s);
  }
  stat->SetMinUnit(muMil);
  EXPECT_EQ(stat->edtTrackO->text(), u"3.94"_s);
  typeInto(stat->edtTrackO, u"4"_s);
  c.w.Product();
  const QStringList l = lines(p);
  EXPECT_TRUE(l.contains(u"PTHoles=15"_s));
  EXPECT_TRUE(l.contains(u"NPHoles=9"_s));
  EXPECT_TRUE(l.contains(u"TrackOuter=102"_s));
  EXPECT_EQ(p.TrackI(), 0);  // a 2-layer board has no inner minimums
}

// With every group shown, each count and measure typed reaches the product; the minimums in
// millimetres are kept in micrometres.
TEST(ProdSpecStat, TypedFieldsAreSaved) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  Container c(p);
  TfraProdSpecStat* stat = c.w.FrameStat();
  stat->SetShowAdv(true);
  c.w.pag->setCurrentIndex(stStats);
  const auto typed = [&](const char* field, QLineEdit* e, const QString& text, std::function<double()> stored,
                         const QString& expected) {
    return SavedField{field, [=] { typeInto(e, text); }, [=] { return savedNumber(stored()); }, expected};
  };
  expectSaved([&] { c.w.Product(); }, {
      typed("MinThru", stat->edtMinHole, u"0.2346"_s, [&] { return p.MinThru(); }, u"235"_s),
      typed("HolesBT", stat->edtHoleTop, u"11"_s, [&] { return p.HolesBT(); }, u"11"_s),
      typed("ToolsBT", stat->edtToolTop, u"2"_s, [&] { return p.ToolsBT(); }, u"2"_s),
      typed("HolesBB", stat->edtHoleBot, u"13"_s, [&] { return p.HolesBB(); }, u"13"_s),
      typed("ToolsBB", stat->edtToolBot, u"3"_s, [&] { return p.ToolsBB(); }, u"3"_s),
      typed("MinBlind", stat->edtMinBlind, u"0.1"_s, [&] { return p.MinBlind(); }, u"100"_s),
      typed("MinHoleClear", stat->edtHoleClear, u"0.25"_s, [&] { return p.MinHoleClear(); }, u"250"_s),
      typed("BuriedDepths", stat->edtBuried, u"2"_s, [&] { return p.BuriedDepths(); }, u"2"_s),
      typed("MinBuried", stat->edtMinBuried, u"0.15"_s, [&] { return p.MinBuried(); }, u"150"_s),
      typed("RoutQty", stat->edtRoutQty, u"4"_s, [&] { return p.RoutQty(); }, u"4"_s),
      typed("MinRout", stat->edtMinRout, u"0.8"_s, [&] { return p.MinRout(); }, u"800"_s),
      typed("RoutLength", stat->edtRoutLength, u"123.5"_s, [&] { return p.RoutLength(); }, u"123.5"_s),
      typed("BrdsOnPanel", stat->edtPerPnl, u"6"_s, [&] { return p.BrdsOnPanel(); }, u"6"_s),
      typed("ProdsOnPanel", stat->edtProdPnl, u"3"_s, [&] { return p.ProdsOnPanel(); }, u"3"_s),
      typed("BoardArea", stat->edtBrdArea, u"0.75"_s, [&] { return p.BoardArea(); }, u"0.75"_s),
      typed("TestPtTop", stat->edtTestTop, u"140"_s, [&] { return p.TestPtTop(); }, u"140"_s),
      typed("TestPtBot", stat->edtTestBot, u"90"_s, [&] { return p.TestPtBot(); }, u"90"_s),
  });
  // The frame's weight shown overrides its estimate; the container estimates a board's weight
  // once more after all frames have written.
  expectSaved([&] { stat->Product(); }, {
      typed("Weight", stat->edtWeight, u"321"_s, [&] { return p.Weight(); }, u"321"_s),
  });
  setUserFormatForTesting(std::nullopt);
}

// In import mode, a minimum the user edits tells the import to stop estimating, once per edit, and
// hides the "Estimated mins" link; other fields do not. The two panel links explain their fields.
TEST(ProdSpecStat, EditedMinimumsInImportMode) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  TfraProdSpecStat stat;
  stat.SetImportMode(true);
  stat.SetShowAdv(true);
  stat.SetProduct(&p);
  stat.EnableProductControls(true);
  stat.show();
  int edits = 0;
  QObject::connect(&stat, &TfraProdSpecStat::OnEditMins, [&] { ++edits; });
  const auto typeOneKey = [](QLineEdit* e) {
    e->setFocus();
    e->end(false);
    QTest::keyClick(e, Qt::Key_5);
  };
  for (QLineEdit* other : {stat.edtHoleClear, stat.edtHoleP, stat.edtPerPnl}) {
    stat.SetEstimatedMins(QPoint(1000, 0), QPoint(2500, 0));
    typeOneKey(other);
  }
  EXPECT_EQ(edits, 0);
  EXPECT_TRUE(stat.lblEstimateInfo->isVisibleTo(&stat));
  for (QLineEdit* min : {stat.edtTrackO, stat.edtClearO, stat.edtRingO}) {
    SCOPED_TRACE(min->objectName().toStdString());
    stat.SetEstimatedMins(QPoint(1000, 0), QPoint(2500, 0));
    ASSERT_TRUE(stat.lblEstimateInfo->isVisibleTo(&stat));
    edits = 0;
    typeOneKey(min);
    EXPECT_EQ(edits, 1);
    EXPECT_FALSE(stat.lblEstimateInfo->isVisibleTo(&stat));
  }

  const struct {
    QLabel* link;
    const char* href;
    const char16_t* first;
  } links[] = {
      {stat.lblPerPnl, "BOARDS", u"You should only enter a value for \"Boards/pnl\" if the product"},
      {stat.lblProdPnl, "PRODS", u"You should only enter a value for \"Different brds in pnl\" if the product"},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.href);
    EXPECT_TRUE(l.link->text().contains(u"href=\""_s + QString::fromLatin1(l.href)));
    ScriptedMessages messages;
    emit l.link->linkActivated(QString::fromLatin1(l.href));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Information);
    const QStringList paragraphs = messages.requests()[0].text.split(u" \r\n\r\n"_s);
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_TRUE(paragraphs[0].startsWith(QString::fromUtf16(l.first)));
    EXPECT_TRUE(paragraphs[2].startsWith(u"Warning: The user is responsible"_s));
    EXPECT_TRUE(paragraphs[2].endsWith(u"has been incorrectly specified"_s));
  }
  setUserFormatForTesting(std::nullopt);
}

// A board without holes yet (outside advanced mode) still offers its through-hole counts to type;
// the hole statistics stay hidden without data. A count takes digits, "+" and "-" only, and a
// minimum shows the value it holds once the edit is done.
TEST(ProdSpecStat, CountsOfABoardWithoutHolesCanBeTyped) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetHolesPT(0);
  p.SetHolesNP(0);
  p.SetMinHoleClear(0);
  ASSERT_EQ(p.HoleDensity(), 0);
  TfraProdSpecStat stat;
  stat.SetProduct(&p);
  stat.EnableProductControls(true);
  for (QLineEdit* e : {stat.edtHoleP, stat.edtHoleU, stat.edtToolP, stat.edtToolU})
    EXPECT_TRUE(e->isVisibleTo(&stat));
  EXPECT_FALSE(stat.pnlHoleStat->isVisibleTo(&stat));
  stat.show();
  typeInto(stat.edtHoleP, u" 1 2"_s);
  EXPECT_EQ(stat.edtHoleP->text(), u"12"_s);
  stat.Product();
  EXPECT_EQ(p.HolesPT(), 12);

  stat.SetMinUnit(muMil);
  typeInto(stat.edtTrackO, u"4"_s);
  EXPECT_EQ(stat.edtTrackO->text(), u"4"_s);  // as typed while editing
  emit stat.edtTrackO->editingFinished();
  EXPECT_EQ(stat.edtTrackO->text(), u"4.02"_s);  // 102 µm in mil
}

// Values that cost extra are marked, and only those; a product not stored yet is left unmarked
// outside the import.
TEST(ProdSpecStat, ExtraCostValuesAreMarked) {
  setUserFormatForTesting(UserFormatSettings{});
  const auto marked = [](const QLineEdit* e) { return !e->styleSheet().isEmpty(); };
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  ASSERT_NE(p.ProdID(), 0);
  p.SetLayers(4);
  p.SetHolesBT(2);
  p.SetMinThru(250);
  p.SetMinRout(900);
  p.SetBuriedDepths(1);
  p.SetTrackO(90);
  p.SetRingO(100);
  p.SetTrackI(120);
  p.SetClearI(99);
  TfraProdSpecStat stat;
  stat.SetProduct(&p);
  EXPECT_TRUE(stat.HighlightControls());
  const std::pair<QLineEdit*, bool> rows[] = {
      {stat.edtHoleTop, true},  {stat.edtHoleBot, false}, {stat.edtMinHole, true},
      {stat.edtMinRout, false}, {stat.edtBuried, true},   {stat.edtTrackO, true},
      {stat.edtRingO, false},   {stat.edtTrackI, false},  {stat.edtClearI, true},
      {stat.edtClearO, false},
  };
  for (const auto& [e, on] : rows)
    EXPECT_EQ(marked(e), on) << e->objectName().toStdString() << " " << e->text().toStdString();

  TtrnProduct unsaved(fixture(u"board-2layer.txt"_s));
  unsaved.SetProdID(0);
  unsaved.SetHolesBT(2);
  TfraProdSpecStat fresh;
  fresh.SetProduct(&unsaved);
  EXPECT_FALSE(fresh.HighlightControls());
  EXPECT_FALSE(marked(fresh.edtHoleTop));
}

// Outside advanced mode a group shows only with data.
TEST(ProdSpecStat, GroupsShowOnlyWithData) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetHolesBT(0);
  p.SetHolesBB(0);
  p.SetBuriedDepths(0);
  p.SetRoutQty(0);
  p.SetBoardArea(0);
  p.SetWeight(0);
  TfraProdSpecStat empty;
  empty.SetProduct(&p);
  TtrnProduct q(fixture(u"board-2layer.txt"_s));
  q.SetHolesBB(3);
  q.SetBuriedDepths(1);
  q.SetRoutQty(2);
  q.SetBoardArea(0.5f);
  q.SetWeight(20);
  TfraProdSpecStat full;
  full.SetProduct(&q);
  for (const char* name : {"pnlBlind", "pnlBuried", "pnlRout", "pnlArea", "pnlWeight"}) {
    SCOPED_TRACE(name);
    const auto shown = [&](TfraProdSpecStat& f) {
      const std::map<std::string, QWidget*> panels = {{"pnlBlind", f.pnlBlind},
                                                      {"pnlBuried", f.pnlBuried},
                                                      {"pnlRout", f.pnlRout},
                                                      {"pnlArea", f.pnlArea},
                                                      {"pnlWeight", f.pnlWeight}};
      return panels.at(name)->isVisibleTo(&f);
    };
    EXPECT_FALSE(shown(empty));
    EXPECT_TRUE(shown(full));
  }
}

// On a board of four layers an inner minimum of 0 takes its outer counterpart at the next change.
TEST(ProdSpecStat, InnerMinimumsOfFourLayersFollowTheOuterOnes) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetLayers(4);
  p.SetTrackI(0);
  p.SetClearI(0);
  p.SetRingI(0);
  TfraProdSpecStat stat;
  stat.SetProduct(&p);
  stat.EnableProductControls(true);
  stat.show();
  EXPECT_TRUE(stat.pnlInner->isVisibleTo(&stat));
  typeInto(stat.edtTrackO, u"160"_s);
  stat.Product();
  EXPECT_EQ(p.ClearI(), p.ClearO());
  EXPECT_EQ(p.RingI(), p.RingO());
  EXPECT_GT(p.TrackI(), 0);
}

TEST(ProdSpecStat, BoardWithoutLayersWritesTheDefaultMinimums) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetLayers(0);
  TfraProdSpecStat stat;
  stat.SetProduct(&p);
  stat.Product();
  EXPECT_EQ(p.TrackO(), 601);
  EXPECT_EQ(p.ClearO(), 601);
  EXPECT_EQ(p.RingO(), 251);
}

// The unit chosen from the context menu is remembered per mode and read by the next frame; the
// ring hints say how a ring is measured in that unit.
TEST(ProdSpecStat, ChosenUnitIsRememberedAndRingHintsFollowIt) {
  TIniFile ini(ConfigIniPath());
  const auto cleanup = qScopeGuard([&ini] {
    ini.DeleteKey(u"Main"_s, u"MinUnit"_s);
    ini.DeleteKey(u"Main"_s, u"MinUnitMP"_s);
  });
  {
    TfraProdSpecStat stat;
    stat.unitActions[muMil]->trigger();
    EXPECT_EQ(stat.MinUnit(), muMil);
    EXPECT_EQ(stat.lblUnits[0]->text(), u"mil"_s);
  }
  EXPECT_EQ(ini.ReadInteger(u"Main"_s, u"MinUnit"_s, -1), muMil);
  EXPECT_EQ(TfraProdSpecStat().MinUnit(), muMil);
  {
    TfraProdSpecStat stat;
    stat.SetOstrelMode(true);
    EXPECT_EQ(stat.MinUnit(), muUMDiaDia);  // the default of the other key
    stat.unitActions[muUM]->trigger();
  }
  EXPECT_EQ(ini.ReadInteger(u"Main"_s, u"MinUnitMP"_s, -1), muUM);
  EXPECT_EQ(ini.ReadInteger(u"Main"_s, u"MinUnit"_s, -1), muMil);
  TfraProdSpecStat stat;
  stat.SetOstrelMode(true);
  EXPECT_EQ(stat.MinUnit(), muUM);

  const QString note = u"\r\nNote: A small value may lead to increased cost."_s;
  stat.unitActions[muUMDiaDia]->trigger();
  EXPECT_EQ(stat.lblRing->toolTip(), u"Minimum annular ring (Pad diameter minus hole diameter)."_s + note);
  EXPECT_EQ(stat.edtRingI->toolTip(), u"Minimum annular ring (Pad diameter minus hole diameter) for inner layers."_s + note);
  stat.SetMinUnit(muMM);
  EXPECT_EQ(stat.lblRing->toolTip(), u"Minimum annular ring (Pad radius minus hole radius)."_s + note);
  EXPECT_EQ(stat.edtRingO->toolTip(), u"Minimum annular ring (Pad radius minus hole radius) for outer layers."_s + note);
}

// Minimum holes are shown to the micrometre, so an unchanged form saves them unchanged.
TEST(ProdSpecStat, MinimumHolesKeepTheirMicrometres) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetMinThru(235);
  p.SetMinBlind(105);
  p.SetMinBuried(155);
  TfraProdSpecStat stat;
  stat.SetShowAdv(true);
  stat.SetProduct(&p);
  EXPECT_EQ(stat.edtMinHole->text(), u"0.235"_s);
  stat.Product();
  EXPECT_EQ(p.MinThru(), 235);
  EXPECT_EQ(p.MinBlind(), 105);
  EXPECT_EQ(p.MinBuried(), 155);
  setUserFormatForTesting(std::nullopt);
}

// In import mode only the minimums follow Editable and the panel counts follow PanelEditable;
// elsewhere every number field follows Editable except the box area, and the hole density except
// in a quotation.
TEST(ProdSpecStat, WhichFieldsTheEditSwitchReaches) {
  setUserFormatForTesting(UserFormatSettings{});
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  const auto writable = [](const QLineEdit* e) { return !e->isReadOnly(); };
  const QColor window = QPalette().color(QPalette::Base), frame = QPalette().color(QPalette::Window);
  {
    TfraProdSpecStat stat;
    stat.SetImportMode(true);
    stat.SetShowAdv(true);
    stat.SetProduct(&p);
    for (const auto& [editable, panel] : {std::pair{true, false}, std::pair{false, true}}) {
      SCOPED_TRACE(editable);
      stat.EnableProductControls(editable, panel);
      for (QLineEdit* e : {stat.edtTrackO, stat.edtClearI, stat.edtRingO, stat.edtHoleClear})
        EXPECT_EQ(writable(e), editable);
      EXPECT_FALSE(writable(stat.edtHoleP));
      EXPECT_FALSE(writable(stat.edtWeight));
      EXPECT_EQ(writable(stat.edtPerPnl), panel);
      EXPECT_EQ(writable(stat.edtProdPnl), panel);
      EXPECT_EQ(stat.pnlPanel->isVisibleTo(&stat), panel);
      EXPECT_EQ(stat.rowProdPnl->isVisibleTo(&stat), panel);
    }
  }
  for (ProdSpecHost host : {ProdSpecHost::Plain, ProdSpecHost::Quote}) {
    TfraProdSpecStat stat;
    stat.SetHost(host);
    stat.SetProduct(&p);
    stat.EnableProductControls(true);
    for (QLineEdit* e : {stat.edtHoleP, stat.edtMinHole, stat.edtTrackO, stat.edtPerPnl, stat.edtWeight})
      EXPECT_TRUE(writable(e));
    EXPECT_EQ(stat.edtHoleP->palette().color(QPalette::Base), window);
    EXPECT_FALSE(writable(stat.edtBoxArea));
    EXPECT_EQ(stat.edtBoxArea->palette().color(QPalette::Base), frame);
    EXPECT_EQ(writable(stat.edtHoleDensity), host == ProdSpecHost::Quote);
    stat.EnableProductControls(false);
    EXPECT_FALSE(writable(stat.edtHoleP));
    EXPECT_EQ(stat.edtHoleP->palette().color(QPalette::Base), frame);
  }
  setUserFormatForTesting(std::nullopt);
}

// --- options -----------------------------------------------------------------------------------

TEST(ProdSpecOpt, ClassAndAssemblyRows) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  Container c(p);
  TfraProdSpecOpt* opt = c.w.FrameOpt();
  ASSERT_TRUE(c.w.TabShown(stOptions));
  QTest::mouseClick(opt->rbIPC2P, Qt::LeftButton);
  c.w.Product();
  EXPECT_TRUE(lines(p).contains(u"IPCClass=4"_s));

  TtrnProduct a(fixture(u"assembly.txt"_s));
  a.SetProtectFrame(false);
  TfraProdSpecOpt assy;
  assy.SetHost(ProdSpecHost::Order);  // the host that shows the X-out row
  assy.SetProduct(&a);
  assy.EnableProductControls(true);
  EXPECT_EQ(assy.chkNoXOut->text(), u"Exclude cost of PCBs from price"_s);
  EXPECT_EQ(assy.chkEltest->text(), u"Function test of all PCBAs"_s);
  const bool xout = a.NoXOut();
  QTest::mouseClick(assy.chkNoXOut, Qt::LeftButton);
  EXPECT_TRUE(a.ProtectFrame());
  EXPECT_EQ(a.NoXOut(), xout);
}

// The option boxes and the package quantity a user sets reach the product when it is saved.
TEST(ProdSpecOpt, TypedOptionsAreSaved) {
  const auto open = [](TfraProdSpecOpt& f, TtrnProduct& product) {
    f.SetHost(ProdSpecHost::Quote);  // a host that shows the packaging options
    f.SetProduct(&product);
    f.EnableProductControls(true);
  };
  const auto flip = [](const char* field, QCheckBox* box, std::function<bool()> stored) {
    return SavedField{field, [=] { QTest::mouseClick(box, Qt::LeftButton); },
                      [=] { return savedNumber(stored()); }, savedNumber(!box->isChecked())};
  };
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetPkgQty(0);
  TfraProdSpecOpt board;
  open(board, p);
  ASSERT_TRUE(board.edtPkg->isVisibleTo(&board));
  expectSaved([&] { board.Product(); }, {
      flip("ProhibitMark", board.chkNoMark, [&] { return p.ProhibitMark(); }),
      flip("NoShave", board.chkNoShave, [&] { return p.NoShave(); }),
      flip("ImpCtl", board.chkImpCtl, [&] { return p.ImpCtl(); }),
      flip("Pkg1601", board.chk1601, [&] { return p.Pkg1601(); }),
      {"PkgQty", [&] { typeInto(board.edtPkg, u"50"_s); }, [&] { return savedNumber(p.PkgQty()); },
       u"50"_s},
  });

  TtrnProduct a(fixture(u"assembly.txt"_s));
  TfraProdSpecOpt assy;
  open(assy, a);
  expectSaved([&] { assy.Product(); }, {
      flip("Eltest (function test of all PCBAs)", assy.chkEltest, [&] { return a.Eltest(); }),
      flip("ProhibitMark", assy.chkNoMark, [&] { return a.ProhibitMark(); }),
  });
}

// The quotation window starts from the user's own order defaults (section "Order" of the
// configuration file): the visible options not yet chosen are chosen and written at once. X-out
// is chosen only where it can apply (a panel of several boards) and never stays on a single board.
TEST(ProdSpecOpt, QuoteOptionsStartFromTheOrderDefaults) {
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(u"Order"_s, u"ImpCtl"_s, true);
  ini.WriteBool(u"Order"_s, u"Pkg1601"_s, true);
  const auto cleanup = qScopeGuard([&ini] { ini.EraseSection(u"Order"_s); });

  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetImpCtl(false);
  p.SetPkg1601(false);
  const auto openForQuote = [](TfraProdSpecOpt& f, ProdSpecHost host, TtrnProduct& product) {
    f.SetHost(host);
    f.SetProduct(&product);
    f.EnableQuoteOptions(true);
  };
  TfraProdSpecOpt quote;
  openForQuote(quote, ProdSpecHost::Quote, p);
  EXPECT_TRUE(quote.chkImpCtl->isChecked());
  EXPECT_TRUE(quote.chk1601->isChecked());
  EXPECT_TRUE(p.ImpCtl());  // written into the product at once
  EXPECT_TRUE(p.Pkg1601());
  EXPECT_FALSE(quote.chkNoXOut->isVisibleTo(&quote));  // not a row of the quotation window

  // Where the UL and X-out rows show: UL and X-out default to on; X-out only on a panel.
  for (const int32_t boards : {4, 1}) {
    SCOPED_TRACE(boards);
    TtrnProduct b(fixture(u"board-2layer.txt"_s));
    b.SetBrdsOnPanel(boards);
    b.SetULCert(false);
    b.SetNoXOut(boards == 1);  // a single board stored with X-out: the box cannot keep it
    TfraProdSpecOpt order;
    openForQuote(order, ProdSpecHost::Order, b);
    EXPECT_TRUE(order.chkULCert->isChecked());
    EXPECT_EQ(order.chkNoXOut->isEnabled(), boards > 1);
    EXPECT_EQ(order.chkNoXOut->isChecked(), boards > 1);
    order.Product();
    EXPECT_EQ(b.NoXOut(), boards > 1);
    EXPECT_TRUE(b.ULCert());
  }

  // An assembly's X-out row is "Exclude cost of PCBs from price": never chosen by default.
  TtrnProduct a(fixture(u"assembly.txt"_s));
  a.SetProtectFrame(false);
  TfraProdSpecOpt assy;
  openForQuote(assy, ProdSpecHost::Order, a);
  EXPECT_TRUE(assy.chkNoXOut->isEnabled());
  EXPECT_FALSE(assy.chkNoXOut->isChecked());
  EXPECT_FALSE(a.ProtectFrame());
}

// A class the frame does not offer shows as the standard one and is written so; a board has no
// test row, so its test flag passes through.
TEST(ProdSpecOpt, UnofferedClassAndTheBoardsTestFlag) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetIPCClass(1);
  p.SetEltest(false);
  TfraProdSpecOpt f;
  f.SetProduct(&p);
  f.EnableProductControls(true);
  EXPECT_TRUE(f.rbIPC2->isChecked());
  EXPECT_FALSE(f.chkEltest->isVisibleTo(&f));
  f.Product();
  EXPECT_EQ(p.IPCClass(), 2);
  EXPECT_FALSE(p.Eltest());
}

// The order-import dialog shows where the product came from, whatever the letter case of the
// source's name.
TEST(ProdSpecOpt, ImportSourceCaption) {
  const struct { const char16_t* src; const char16_t* caption; } cases[] = {
      {u"OrcadXfr", u"Imported from OrCad->Tarnis interface"},
      {u"orcadxfr 16.6", u"Imported from OrCad->Tarnis interface"},
      {u"GbrJob", u"Imported with GbrJob file"},
      {u"gbrjob:x.gbrjob", u"Imported with GbrJob file"},
      {u"ODB++", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.src).toStdString());
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    p.SetImportSrc(QString::fromUtf16(c.src));
    TfraProdSpecOpt f;
    f.SetHost(ProdSpecHost::Tolvenard);
    f.SetProduct(&p);
    EXPECT_TRUE(f.pnlImportSrc->isVisibleTo(&f));
    EXPECT_EQ(f.lblImportSrc->text(), QString::fromUtf16(c.caption));
  }
}

// Class "2+" and "3" are made by UL-certified fabricators only: saving with either ticks the UL
// box, which the product then carries; the standard class leaves the box as the user set it.
TEST(ProdSpecOpt, BetterClassesTickTheULBoxOnSaving) {
  const struct { const char* name; int32_t cls; bool ul; } cases[] = {
      {"class 3", 3, true}, {"class 2+", 4, true}, {"class 2", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    p.SetIPCClass(2);
    p.SetULCert(false);
    TfraProdSpecOpt f;
    f.SetHost(ProdSpecHost::Order);
    f.SetProduct(&p);
    f.EnableProductControls(true);
    ASSERT_TRUE(f.chkULCert->isVisibleTo(&f));
    QTest::mouseClick(c.cls == 3 ? f.rbIPC3 : c.cls == 4 ? f.rbIPC2P : f.rbIPC2, Qt::LeftButton);
    EXPECT_FALSE(f.chkULCert->isChecked());
    EXPECT_TRUE(f.CanSave());
    EXPECT_EQ(f.chkULCert->isChecked(), c.ul);
    f.Product();
    EXPECT_EQ(p.ULCert(), c.ul);
    EXPECT_EQ(p.IPCClass(), c.cls);
  }
}

TEST(ProdSpecOpt, HighlightedOptionsAndTabMarks) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));  // stored (ProdID 40211), ENIG finish, class 3
  p.SetImpCtl(true);
  p.SetProhibitMark(true);
  TfraProdSpec w;
  w.SetHighlight(true);
  w.SetShowOpt(true);
  w.SetProduct(&p);
  EXPECT_EQ(w.FrameOpt()->HighlightedOptions(),
            u"IPC Performance class 3\r\nImpedance control\r\nDisallow manufacturer marking"_s);
  EXPECT_EQ(w.TabCaption(stBoard), u"Specifications*"_s);  // the finish is not the standard one
  EXPECT_EQ(w.TabCaption(stOptions), u"Options*"_s);
  EXPECT_EQ(w.FrameBrd()->edtFinish->property("marked").toBool(), true);

  TtrnProduct fresh(fixture(u"board-2layer.txt"_s));
  fresh.SetProdID(0);  // not stored: nothing is marked
  w.SetProduct(&fresh);
  EXPECT_EQ(w.TabCaption(stBoard), u"Specifications"_s);
  EXPECT_EQ(w.TabCaption(stOptions), u"Options"_s);
}

// --- the container -----------------------------------------------------------------------------

TEST(ProdSpec, TabsForTheKinds) {
  // clang-format off
  const struct { const char16_t* file; int32_t type; QList<int> tabs; TSpecTab active; } cases[] = {
      {u"board-2layer.txt", 1, {stBoard, stStats, stOptions}, stBoard},
      {u"flex.txt", 5, {stBoard, stStats, stOptions}, stBoard},
      {u"rigidflex.txt", 9, {stBoard, stStats, stOptions}, stBoard},
      {u"mbb.txt", 13, {stBoard, stStats, stOptions}, stBoard},
      {u"board-2layer.txt", 21, {stBoard}, stBoard},   // film: size only, no statistics
      {u"stencil.txt", 0, {stStencil}, stStencil},
      {u"stencil.txt", 6, {stStencil}, stStencil},
      {u"assembly.txt", 0, {stAssy, stOptions}, stAssy},
      {u"pallet.txt", 0, {stPallet}, stPallet},
      {u"fixture.txt", 0, {stJig}, stJig},
      {u"mechpart.txt", 0, {stMech}, stMech},
      {u"depanel.txt", 0, {stDepanel}, stDepanel},
      {u"ots.txt", 0, {stOTS}, stOTS},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.file).toStdString() + " " + std::to_string(c.type));
    TtrnProduct p(fixture(QString::fromUtf16(c.file)));
    if (c.type) p.SetProdTypeID(c.type);
    TfraProdSpec w;
    w.SetShowOpt(true);
    w.SetProduct(&p);
    const QList<int> shown = shownTabs(w);
    EXPECT_EQ(shown, c.tabs);
    if (!shown.isEmpty()) { EXPECT_EQ(w.ActiveTab(), c.active); }
    EXPECT_EQ(w.pnlSpecs->isVisibleTo(&w), !shown.isEmpty());
    if (c.type == 21) { EXPECT_FALSE(w.FrameBrd()->pnlBoard->isVisibleTo(w.FrameBrd())); }

    // The order-only view keeps the Options tab alone; leaving it shows the kind's tabs again.
    if (!w.TabShown(stOptions)) continue;
    w.EnableOrderOptions(true);
    EXPECT_EQ(shownTabs(w), QList<int>{stOptions});
    w.EnableOrderOptions(false);
    QList<int> again = c.tabs;
    if (p.IsBoard()) again.insert(again.size() - 1, stAssy);  // a board's assembly tab joins them
    EXPECT_EQ(shownTabs(w), again);
  }
}

// The product viewer shows a board's assembly for a quotation of an assembly; the designers get
// every change of the fixture and depanel frames; only a user with the right sees the free-price
// panel, and for boards and mechanical parts alone.
TEST(ProdSpec, ModesOfTheContainer) {
  {
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    TfraProdSpec w;
    w.SetShowOpt(true);
    w.SetProduct(&p);
    EXPECT_FALSE(w.TabShown(stAssy));
    w.SetAssyMode(true);
    EXPECT_TRUE(w.TabShown(stAssy));
    EXPECT_EQ(w.ActiveTab(), stAssy);
  }
  {
    TtrnProduct p(fixture(u"fixture.txt"_s));
    TfraProdSpec w;
    int changes = 0;
    QObject::connect(&w, &TfraProdSpec::OnProdChange, [&] { ++changes; });
    w.SetCreatorMode(true);
    w.SetProduct(&p);
    EXPECT_EQ(changes, 1) << "the designers refresh their views once for a product shown";
    w.EnableProductControls(true);
    w.resize(700, 700);
    w.show();
    const int before = changes;
    typeInto(w.FrameJig()->edtSizeX, u"120"_s);
    EXPECT_GT(changes, before);
  }
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    Session session(right, false);
    for (const auto& [file, kindHasIt] : {std::pair{u"board-2layer.txt"_s, true}, std::pair{u"stencil.txt"_s, false}}) {
      SCOPED_TRACE(file.toStdString());
      TtrnProduct p(fixture(file));
      TfraProdSpec w;
      w.SetProduct(&p);
      w.SetFreePriceVisibility();
      EXPECT_EQ(w.pnlBottom->isVisibleTo(&w), right && kindHasIt);
    }
  }
}

TEST(ProdSpec, FreePriceRoundTrip) {
  Session session(true, false);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetProdID(0);
  p.SetImportSrc(u"GbrJob:x"_s);
  p.SetBasedOn(u"P1"_s);
  TfraProdSpec w;
  int freeClicks = 0;
  QObject::connect(&w, &TfraProdSpec::OnFreeClick, [&] { ++freeClicks; });
  w.SetProduct(&p);
  // Unsaved board for a user with the right: the mode is on, the controls editable.
  EXPECT_TRUE(w.chkFreePriceInfo->isChecked());
  EXPECT_EQ(freeClicks, 1);
  EXPECT_FALSE(w.edtName->isReadOnly());
  EXPECT_FALSE(w.FrameBrd()->edtSizeX->isReadOnly());
  EXPECT_TRUE(w.FrameBrd()->IsFree());
  w.Product();
  EXPECT_EQ(p.ProdID(), 0);
  EXPECT_EQ(p.Article(), QString());
  EXPECT_EQ(p.Description(), QString());
  EXPECT_EQ(p.BasedOn(), QString());
  EXPECT_EQ(p.ProdNr(), QString());
  EXPECT_EQ(p.ImportSrc(), QString());
  EXPECT_FLOAT_EQ(p.BoardArea(), p.Area());

  // Entering from code captures the text; leaving from code restores it and makes it read-only.
  TtrnProduct stored(fixture(u"board-2layer.txt"_s));
  w.SetProduct(&stored);
  EXPECT_FALSE(w.chkFreePriceInfo->isChecked());
  const QString original = stored.NVPs();
  w.chkFreePriceInfo->setChecked(true);
  EXPECT_TRUE(w.FrameStat()->IsFree());
  EXPECT_FALSE(w.FrameBrd()->edtSizeX->isReadOnly());
  typeInto(w.FrameBrd()->edtSizeX, u"33"_s);
  w.FrameBrd()->Product();
  EXPECT_NE(stored.NVPs(), original);
  w.chkFreePriceInfo->setChecked(false);
  EXPECT_EQ(stored.NVPs(), original);
  EXPECT_TRUE(w.FrameBrd()->edtSizeX->isReadOnly());
  EXPECT_EQ(w.FrameBrd()->edtSizeX->text(), u"100.00"_s);
  EXPECT_FALSE(w.FrameBrd()->IsFree());

  // A new product while the mode is on first restores the previous one.
  w.chkFreePriceInfo->setChecked(true);
  typeInto(w.FrameBrd()->edtSizeX, u"44"_s);
  w.FrameBrd()->Product();
  TtrnProduct other(fixture(u"mbb.txt"_s));
  w.SetProduct(&other);
  EXPECT_EQ(stored.NVPs(), original);
}

// What the user changes in one frame shows in the others at once: the board size gives the
// statistics' box area, a build of three layers or more shows the inner minimums, and X-out can
// be chosen only for a panel of more than one board.
TEST(ProdSpec, ChangesReachTheOtherFrames) {
  Session session(true, false);
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetProdID(0);  // a new board: the free-price mode is on and every frame editable
  p.SetBrdsOnPanel(1);
  TfraProdSpec w;
  w.resize(700, 700);
  w.SetHost(ProdSpecHost::Order);  // the host that shows the UL and X-out rows
  w.SetShowOpt(true);
  w.SetProduct(&p);
  w.show();
  ASSERT_TRUE(w.chkFreePriceInfo->isChecked());
  TfraProdSpecBrd* brd = w.FrameBrd();
  TfraProdSpecStat* stat = w.FrameStat();
  TfraProdSpecOpt* opt = w.FrameOpt();

  typeInto(brd->edtSizeX, u"50"_s);
  typeInto(brd->edtSizeY, u"40"_s);
  EXPECT_EQ(stat->edtBoxArea->text(), u"0.2"_s);

  const struct { int32_t id; QString title, build; bool inner; } builds[] = {
      {3021, u"3021: Custom buildup"_s, u"1200=P 35 x 35 x 35 P"_s, true},
      {2002, u"2002: Standard 0.8mm"_s, u"800=P 35 x 35 P"_s, false},
      {4001, u"4001: Standard 1.6mm 4 layers"_s, u"1600=P 18 x 35 x 35 x 18 P"_s, true},
  };
  for (const auto& b : builds) {
    SCOPED_TRACE(b.id);
    const TdlgSelectStackup::Runner previous = TdlgSelectStackup::SetRunnerForTesting([&](TdlgSelectStackup& dlg) {
      dlg.BuildHandler(b.title, b.build, b.id);
      return int(QDialog::Accepted);
    });
    brd->SelectStackup();
    TdlgSelectStackup::SetRunnerForTesting(previous);
    EXPECT_EQ(stat->pnlInner->isVisibleTo(stat), b.inner);
  }

  ASSERT_TRUE(opt->chkULCert->isEnabled());
  for (const auto& [boards, xout] : {std::pair{u"2"_s, true}, std::pair{u"1"_s, false}, std::pair{u"12"_s, true}}) {
    SCOPED_TRACE(boards.toStdString());
    typeInto(stat->edtPerPnl, boards);
    EXPECT_EQ(opt->chkNoXOut->isEnabled(), xout);
  }
}

TEST(ProdSpec, IdentityPanel) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetBasedOn(u"P1,P2,P3"_s);
  TfraProdSpec w;
  w.SetProduct(&p);
  EXPECT_EQ(w.lblBaseNr->text(), u"3 products"_s);
  EXPECT_EQ(w.lblBaseNr->toolTip(), u"P1,P2,P3"_s);
  p.SetBasedOn(u"/jobs/customer/motor-b.zip"_s);
  w.SetProduct(&p);
  EXPECT_EQ(w.lblBaseNr->text(), u"motor-b"_s);
  p.SetProdTypeID(99);  // beyond the image list
  w.SetProduct(&p);
  EXPECT_EQ(w.imgType->property("iconIndex").toInt(), 0);
  QTest::mouseRelease(w.pnlIdent, Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"40211"_s);

  TtrnProduct unnamed(fixture(u"board-2layer.txt"_s));
  unnamed.SetName({});
  w.SetProduct(&unnamed);
  w.EnableProductControls(true);
  ScriptedMessages messages;
  EXPECT_FALSE(w.CanSave());
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].text, u"You must specify a product name"_s);
}

// Where the article number and description can be edited, what is typed there is saved.
TEST(ProdSpec, TypedArticleAndDescriptionAreSaved) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  Container c(p);
  c.w.EnableArtAndDescr();
  expectSaved([&] { c.w.Product(); }, {
      {"Article", [&] { typeInto(c.w.edtArt, u"ART-7781"_s); }, [&] { return p.Article(); }, u"ART-7781"_s},
      {"Description", [&] { typeInto(c.w.edtDescr, u"Motor driver, rev 2"_s); },
       [&] { return p.Description(); }, u"Motor driver, rev 2"_s},
      {"Name", [&] { typeInto(c.w.edtName, u"Motor driver"_s); }, [&] { return p.Name(); },
       u"Motor driver"_s},
  });
}

// Shown read-only at the least width it asks for, as the product viewer and the quotation viewer
// show it: the product number with "Based on" and its number, and the catalogue's names (a
// build-up's whole name, the finish) read whole ("Product No. 100101 Based o", "2001: Standard
// 1.6mm 1oz (3" were cut); the frames of kinds not shown ask for no room of their own.
// Saving estimates a board's weight again from its build and the board area now typed, so a
// stored weight does not outlive the size it was made for.
TEST(ProdSpec, SavingEstimatesTheBoardWeightAgain) {
  setUserFormatForTesting(UserFormatSettings{});
  int32_t weights[2] = {};
  for (const int i : {0, 1}) {
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    p.SetWeight(7);
    Container c(p);
    TfraProdSpecStat* stat = c.w.FrameStat();
    stat->SetShowAdv(true);
    c.w.pag->setCurrentIndex(stStats);
    typeInto(stat->edtBrdArea, i == 0 ? u"0.5"_s : u"1.5"_s);
    c.w.Product();
    weights[i] = p.Weight();
  }
  setUserFormatForTesting(std::nullopt);
  EXPECT_GT(weights[0], 7);
  EXPECT_NEAR(weights[1], 3 * weights[0], 2);
}

TEST(ProdSpec, ReadsWholeAtTheWidthItAsksFor) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  p.SetProdNr(u"100101"_s);
  p.SetBasedOn(u"100001"_s);
  p.SetStyleName(u"2001: Standard 1.6mm 1oz (35um)"_s);
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* w = new TfraProdSpec(&window);
  layout->addWidget(w);
  layout->addStretch(1);
  w->SetProduct(&p);
  w->EnableProductControls(false);
  w->setFixedWidth(w->minimumSizeHint().width());
  window.resize(1280, 800);
  window.show();
  QApplication::processEvents();
  EXPECT_LT(w->width(), 400);  // a side pane, not the width of the widest frame of another kind
  for (const QLabel* l : {w->lblProdLabel, w->lblBaseLabel, w->lblBaseNr}) {
    ASSERT_TRUE(l->isVisible()) << l->text().toStdString();
    EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
    EXPECT_LE(l->mapTo(&window, QPoint(l->width(), 0)).x(), w->mapTo(&window, QPoint(w->width(), 0)).x());
  }
  for (const QLineEdit* e : {w->edtProdNr, w->FrameBrd()->edtStackup, w->FrameBrd()->edtFinish}) {
    ASSERT_TRUE(e->isVisible());
    EXPECT_GT(e->contentsRect().width() - 6, e->fontMetrics().horizontalAdvance(e->text())) << e->text().toStdString();
  }
}

// The user's number format never has one character for both separators, whatever the locale: a
// number the frames show or read could not be told from its grouping.
TEST(ProdSpec, NoLocaleGivesTheSameDecimalAndThousandsSeparator) {
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  ASSERT_GT(locales.size(), 100);
  for (const QLocale& l : locales) {
    const UserFormatSettings f = userFormatFromLocale(l);
    EXPECT_NE(f.DecimalSeparator, f.ThousandSeparator) << l.name().toStdString();
  }
}

TEST(ProdSpec, OstrelModeIsAPlainFlag) {
  TfraProdSpec w;
  w.SetOstrelMode(true);
  EXPECT_TRUE(w.FrameStat()->OstrelMode());
  EXPECT_TRUE(w.FrameStat()->ShowAdv());
  EXPECT_EQ(w.MinUnit(), 3);
  EXPECT_FALSE(w.pnlBottom->isVisibleTo(&w));
  w.SetOstrelMode(false);
  EXPECT_EQ(w.MinUnit(), 0);
}

// Every fixture passes through unedited; only the recomputed lines change.
TEST(ProdSpec, FixturesPassThroughUnedited) {
  const QStringList files = QDir(testDataDir() + u"/products"_s).entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 14);
  QStringList changes;
  for (const QString& f : files) {
    TtrnProduct p(fixture(f));
    const QStringList before = lines(p);
    TfraProdSpec w;
    w.SetShowOpt(true);
    w.SetProduct(&p);
    w.Product();
    for (const QString& d : diff(before, lines(p))) changes << f + u": "_s + d;
  }
  // What the getters recompute: the name of a colour given only by its ID, the outer ring of a
  // single-layer board, which has no ring field, a fixture's style name made from its choices,
  // a finish name taken from its ID, a style-1 pallet's floor depths (only style 2 has pockets)
  // and a stencil's old style value in today's form.
  const QStringList expected{u"fixture.txt: -StyleName=Brown bakelite"_s,
                             u"fixture.txt: StyleName=Brown bakelite 12/20 Flat"_s,
                             u"mbb.txt: LegendTopColor=Black"_s,
                             u"mbb.txt: RingOuter=251"_s,
                             u"mechpart.txt: -SurfaceFinish=Matte"_s,
                             u"mechpart.txt: SurfaceFinish=Gloss"_s,
                             u"pallet.txt: -Depth0=3500"_s,
                             u"pallet.txt: -Depth2=1250"_s,
                             u"stencil.txt: -StyleID=1"_s,
                             u"stencil.txt: StyleID=120"_s};
  EXPECT_EQ(changes, expected) << changes.join(u'\n').toStdString();
}

// --- the bevel dialog ----------------------------------------------------------------------------

TEST(ConfigBevel, ExecuteAndDrawing) {
  int32_t angle = 45, backoff = 300;
  TdlgConfigBevel::Runner previous = TdlgConfigBevel::SetRunnerForTesting([](TdlgConfigBevel& d) {
    EXPECT_EQ(d.lblThick->text(), u"1.6 mm"_s);
    EXPECT_NEAR(d.nbCore->value(), 1.0, 1e-6);
    EXPECT_TRUE(d.nbCore->isReadOnly());
    // Page Up / Page Down: the angle by 5 degrees, the width by 1 mm (ten steps of 0.1), each
    // stopping at its box's limit.
    const auto page = [](QWidget* w, Qt::Key key) {
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    };
    page(d.nbAngle, Qt::Key_PageUp);
    EXPECT_EQ(d.nbAngle->value(), 50);
    page(d.nbAngle, Qt::Key_PageDown);
    page(d.nbAngle, Qt::Key_PageDown);
    EXPECT_EQ(d.nbAngle->value(), 40);
    d.nbAngle->setValue(58);
    page(d.nbAngle, Qt::Key_PageUp);
    EXPECT_EQ(d.nbAngle->value(), 60);
    d.nbAngle->setValue(20);  // the bevels stay apart at 1.3 mm
    page(d.nbBackoff, Qt::Key_PageUp);
    EXPECT_NEAR(d.nbBackoff->value(), 1.3, 1e-6);
    page(d.nbBackoff, Qt::Key_PageDown);
    EXPECT_NEAR(d.nbBackoff->value(), 0.3, 1e-6);
    d.nbAngle->setValue(45);
    d.nbBackoff->setValue(0.7);
    EXPECT_NEAR(d.nbCore->value(), 0.2, 1e-3);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(TdlgConfigBevel::Execute(0, angle, backoff));
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(backoff, 700);
  TdlgConfigBevel::SetRunnerForTesting([](TdlgConfigBevel&) { return int(QDialog::Rejected); });
  backoff = 123;
  EXPECT_FALSE(TdlgConfigBevel::Execute(1600, angle, backoff));
  EXPECT_EQ(backoff, 123);
  TdlgConfigBevel::SetRunnerForTesting(previous);

  TBevelGeometry g(1600);
  g.SetWidthQuiet(0.3);
  g.SetAngleQuiet(45);
  g.Changed(TBevelGeometry::bxAngle);
  const QImage img = DrawBevelSection(g);
  EXPECT_EQ(img.pixelColor(5, 5), QColor(192, 192, 192));
  EXPECT_EQ(img.pixelColor(449, 5), QColor(Qt::white));  // above the bevel: not filled
  // x0 = 450 - 0.3 x 150 x 1000 / 1600 = 422: no room for the arc, so nothing black above the
  // slope (x > x0 + y) but the outline.
  int strays = 0;
  for (int y = 2; y < 26; ++y)
    for (int x = 422 + y + 3; x < std::min(img.width(), 470); ++x)
      strays += img.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_EQ(strays, 0);
  g.SetWidthQuiet(1.0);
  g.Changed(TBevelGeometry::bxWidth);
  const QImage wide = DrawBevelSection(g);
  bool arc = false;
  for (int x = 0; x < 450 && !arc; ++x)
    for (int y = 5; y < 30 && !arc; ++y) arc = wide.pixelColor(x, y) == QColor(Qt::black) && x < 350;
  EXPECT_TRUE(arc);
}

TEST(ProdSpec, ManualPagesAreSettings) {
  TIniFile ini(ConfigIniPath());
  ini.WriteString(u"Connection"_s, u"ManualURL"_s, u"https://manual.example/"_s);
  EXPECT_EQ(ManualPageUrl(u"IPC"_s), u"https://manual.example/modules/specs/performance-class"_s);
  ini.WriteString(u"Manual"_s, u"VIA"_s, u"https://other.example/via"_s);
  EXPECT_EQ(ManualPageUrl(u"VIA"_s), u"https://other.example/via"_s);
  ini.EraseSection(u"Manual"_s);
  ini.DeleteKey(u"Connection"_s, u"ManualURL"_s);
  EXPECT_EQ(ManualPageUrl(u"IPC"_s), QString());
}

// Outside the free-price mode only the size and the stack-up reach the embedding window; the
// check boxes run their handler either way (the bevel button follows its box).
TEST(ProdSpecBrd, WhichChangesAreReported) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  TfraProdSpecBrd brd;
  brd.SetProduct(&p);
  brd.EnableProductControls(true);
  brd.show();
  int reported = 0;
  QObject::connect(&brd, &ProdSpecTypeFrame::OnProdChange, [&] { ++reported; });
  clickBox(brd.chkCarbon);
  EXPECT_EQ(reported, 0);
  brd.chkBevel->setChecked(true);  // from code
  EXPECT_TRUE(brd.btnBevel->isVisibleTo(&brd));
  typeInto(brd.edtSizeX, u"7"_s);  // every edit of the text reports
  EXPECT_GT(reported, 0);
  const int sized = reported;
  brd.SetIsFree(true);
  clickBox(brd.chkCarbon);
  EXPECT_EQ(reported, sized + 1);
  brd.SetProduct(&p);  // filling reports nothing
  EXPECT_EQ(reported, sized + 1);
}

// The bevel dialog draws the chamfer on the board as it leaves production: the build's thickness,
// and on a fixed multilayer build the finished outer copper on top of it.
TEST(ProdSpecBrd, BevelDialogGetsTheFinishedThickness) {
  struct Case {
    const char16_t* file;
    const char16_t* cbd;
    int32_t thick;
  } cases[] = {
      {u"board-2layer.txt", u"1600=P 18 x 18 P", 1600},
      // Between the outer layers: 180 µm of pressed 7628 each side, 35 µm inner copper each side
      // and the 1000 µm core; outside: 18 µm foil plus 20 µm for its plating, on layers 1 and 4.
      {u"board-4layer-panel.txt", u"1600=P 18 1x7628 35 1000-c 35 1x7628 18 P",
       180 + 35 + 1000 + 35 + 180 + 38 + 38},
      // A free build's dielectric is cut to the thickness: the copper is inside it.
      {u"board-4layer-panel.txt", u"1600=P 18 x 35 1000-c 35 x 18 P", 1600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.cbd).toStdString());
    TtrnProduct p(fixture(QString::fromUtf16(c.file)));
    p.SetBuildup(QString::fromUtf16(c.cbd));
    TfraProdSpecBrd brd;
    brd.SetProduct(&p);
    brd.EnableProductControls(true);
    brd.show();
    brd.chkBevel->setChecked(true);
    int32_t handed = -1;
    TdlgConfigBevel::Runner previous =
        TdlgConfigBevel::SetRunnerForTesting([&](TdlgConfigBevel& d) {
          handed = d.Geometry().Thick();
          return int(QDialog::Rejected);
        });
    const auto restore = qScopeGuard([&] { TdlgConfigBevel::SetRunnerForTesting(previous); });
    QTest::mouseClick(brd.btnBevel, Qt::LeftButton);
    EXPECT_EQ(handed, c.thick);
  }
}

// A count formula is evaluated when the user leaves the field.
TEST(ProdSpecStat, LeavingACountFieldEvaluatesIt) {
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  TfraProdSpecStat stat;
  stat.SetProduct(&p);
  stat.EnableProductControls(true);
  stat.show();
  QApplication::setActiveWindow(&stat);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&stat));
  typeInto(stat.edtHoleP, u"12+3"_s);
  stat.edtToolP->setFocus();
  EXPECT_EQ(stat.edtHoleP->text(), u"15"_s);
  ScriptedMessages messages;
  typeInto(stat.edtPerPnl, u"2"_s);
  typeInto(stat.edtProdPnl, u"3"_s);
  EXPECT_FALSE(stat.CanSave());
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].text, u"Different brds in pnl may not be greater than boards/panel"_s);
}
