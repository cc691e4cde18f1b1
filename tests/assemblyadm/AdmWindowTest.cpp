// The assembly data manager's window offscreen, with scripted answers: rights and share rules,
// the close questions, tools driven by the mouse on the viewer, the add dialog and remarks.
#include "assembly/AdmFixture.h"
#include "assembly/BomImport.h"
#include "assembly/Octopart.h"
#include "assembly/Workbook.h"
#include "assembly/dlgPnPExport.h"
#include "assembly/fraCompList.h"
#include "assembly/fraComponent.h"
#include "assemblyadm/dlgADM.h"
#include "assemblyadm/dlgAddComponent.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ZipArchive.h"
#include "product/FakeProductBackend.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerTestKit.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>
#include <optional>

using namespace adm;

namespace {

// A board of two resistors, two pads beside one of them, on the top side; without components it
// has no component layer at all.
std::unique_ptr<TQelBoard> smallBoard(bool components = true) {
  auto board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step = *board->Step();
  if (components) {
    TQelLayerItem& top = shownLayer(step, LayCompTop);
    addComp(top, {"R10", 10, 10, 0, "10k", "0603", "RC-10K"});
    addComp(top, {"R11", 20, 10, 0, "10k", "0603", "RC-10K"});
  }
  TQelLayerItem& cu = shownLayer(step, LayCopperTop);
  addPad(cu, 10.0, 9.8, 0.4);
  addPad(cu, 11.0, 9.8, 0.4);
  TQelLayerItem& outline = shownLayer(step, LayOutline);
  TQelShape* brush = outline.FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(mm(0.2), ShRound, 0.0f));
  outline.AddFeature(std::make_unique<TQelFeLine>(mmPt(0, 0), mmPt(30, 0), brush));
  outline.AddFeature(std::make_unique<TQelFeLine>(mmPt(30, 0), mmPt(30, 20), brush));
  outline.AddFeature(std::make_unique<TQelFeLine>(mmPt(30, 20), mmPt(0, 20), brush));
  outline.AddFeature(std::make_unique<TQelFeLine>(mmPt(0, 20), mmPt(0, 0), brush));
  board->CalculateBoundingBox(true);
  return board;
}

struct Window {
  TtrnProduct prod{QStringLiteral("ProductTypeID=1\r\nProductNumber=100077")};
  TdlgADM dlg;
  Window(int share, TdlgADM::Rights rights, int typeId = 1, int assyStatus = 0, AdmServer* server = nullptr,
         bool components = true)
      : dlg(server) {
    prod.SetProdTypeID(typeId);
    prod.SetProdNr(QStringLiteral("100077"));
    prod.SetAssyStatus(assyStatus);
    dlg.rightsForTesting = rights;
    dlg.boardLoader = [components](const TtrnProduct&) { return smallBoard(components); };
    dlg.SetProd(&prod);
    dlg.fActiveOrder = share > 9;
    dlg.SetShare(share % 10);
    dlg.resize(1400, 900);
    dlg.show();
    dlg.FormShow();
    QApplication::processEvents();
  }
  QAction* a(const char* name) { return dlg.action(QString::fromLatin1(name)); }
  QPoint screen(TQelPoint p) { return dlg.Viewer()->Viewer()->StepToScreenCoordinates(p); }
  void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    dlg.ImgMouseDown(Qt::LeftButton, mods, p);
    dlg.ImgMouseUp(Qt::LeftButton, mods, p);
  }
  void drag(QPoint from, QPoint to) {
    dlg.ImgMouseDown(Qt::LeftButton, Qt::NoModifier, from);
    dlg.ImgMouseMove(Qt::LeftButton, Qt::NoModifier, to);
    dlg.ImgMouseUp(Qt::LeftButton, Qt::NoModifier, to);
  }
  TQelFeComponent* comp(const char* des) {
    TQelLayerItem* top = dlg.Model().Layer(LayCompTop);
    return top ? dynamic_cast<TQelFeComponent*>(top->FSets.GetFeatureByDesig(QString::fromLatin1(des), true)) : nullptr;
  }
  // Focuses the list's row of that caption; false when there is none.
  bool focusRow(const QString& caption) {
    const CompList& list = dlg.Comps()->List();
    for (int i = 0; i < list.Count(); ++i)
      if (list.Row(i).caption == caption) {
        dlg.Comps()->Focus(i);
        return true;
      }
    return false;
  }
  QPushButton* button(const QString& text) {
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

}  // namespace

TEST(AdmWindow, RightsAndShareRules) {
  // compsPage: a shared product opens on the component list report (Plus right, rows, share > 0).
  // clang-format off
  const struct {
    const char* name; int share; bool plus; bool online; int type; int status;
    bool save; const char* label; const char* price; bool priceOn; bool exports; bool compsPage;
  } kCases[] = {
    {"Own",              0,  true,  true,  1,  0,  true,  "", "Prices", true, true, false},
    {"OwnOffline",       0,  true,  false, 1,  0,  true,  "", "Prices", false, true, false},
    {"QuoteShare",       1,  false, true,  1,  0,  false, "Warning: This product may not be modified by you.", "RFQ", false, false, false},
    {"QuoteSharePlus",   1,  true,  true,  1,  0,  false, "Warning: This product may not be modified by you.", "Prices", true, true, true},
    {"ManufacturePlus",  3,  true,  true,  1,  0,  true,  "", "Prices", true, true, true},
    {"Mode13",           13, true,  true,  1,  0,  false, "Warning: This product may not be modified while in production.", "Prices", true, true, true},
    {"OrderedAssembly",  0,  true,  true,  18, 30, false, "Warning: This PCBA product is locked, and may not be modified.", "Prices", true, true, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages msgs;
    Window w(c.share, {c.plus, false, c.online}, c.type, c.status);
    EXPECT_EQ(w.dlg.noSaveLabel()->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(w.dlg.noSaveLabel()->isVisible(), *c.label != 0);
    EXPECT_EQ(w.a("btnPrice")->text(), QString::fromLatin1(c.price));
    EXPECT_EQ(w.a("btnPrice")->isEnabled(), c.priceOn);
    EXPECT_EQ(w.a("btnPnPExport")->isVisible(), c.exports);
    // Help, prices and the part links need the server.
    EXPECT_EQ(w.a("btnHelp")->isVisible(), c.online);
    EXPECT_EQ(w.a("btnPrice")->isVisible(), c.online);
    EXPECT_EQ(w.a("btnOctopart")->isVisible(), c.exports && c.online);
    if (QAction* m = w.a("mnuOctopart")) {
      EXPECT_EQ(m->isVisible(), c.exports && c.online);
    }
    EXPECT_EQ(w.dlg.pages()->currentIndex(), c.compsPage ? 1 : 0);
    EXPECT_EQ(w.a("btnBomComp")->isChecked(), c.compsPage);
    if (c.compsPage) {
      const QTableWidget* grid = w.dlg.bomGrid();
      ASSERT_GE(grid->rowCount(), 2);
      EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Manuf Part #"));
      QStringList cells;
      for (int r = 0; r < grid->rowCount(); ++r)
        for (int k = 0; k < grid->columnCount(); ++k)
          if (grid->item(r, k)) cells << grid->item(r, k)->text();
      EXPECT_TRUE(cells.contains(QStringLiteral("R10 R11"))) << cells.join(u'|').toStdString();
    }
    // An edit enables Save only where the rules allow it, and never once the hint says "modified".
    w.dlg.Model().SetProd(&w.prod);
    w.dlg.SetModified(0);
    w.dlg.UpdateButtons();
    EXPECT_EQ(w.a("btnSave")->isEnabled(), c.save);
    EXPECT_FALSE(w.a("btnEpNr")->isEnabled());
    EXPECT_EQ(msgs.asked.count(kOrderedWarning), c.status == 30 ? 1 : 0);  // set and shown: one warning
    if (c.share == 1) {
      EXPECT_FALSE(w.a("btnPnPExport")->isEnabled());
    }
    EXPECT_TRUE(w.dlg.findChild<QToolBar*>(QStringLiteral("barSuper"))->isHidden());
  }
}

// Each bar leads with its title, and its buttons carry their short captions in order: the title
// tells one bar's "Import" from another's.
TEST(AdmWindow, ToolBarsShowTheirTitlesBeforeTheirButtons) {
  ScriptedMessages msgs;
  Window w(0, {true, true, true});
  // clang-format off
  const struct { const char* bar; const char* title; QStringList captions; } kBars[] = {
    {"barPnp", "Pick and place actions", {"Import", "Move", "Export", "Align", "Bottom", "Outline", "Key pin", "Add", "Fiducial"}},
    {"barBom", "Bill of materials actions", {"Import", "Export", "Comps", "Suppliers", "Place", "Temp", "Viewer", "Link"}},
    {"bar356", "IPC-D-356 actions", {"Import", "Align", "Merge"}},
    {"barRemark", "Remark actions", {"Add", "Edit", "Delete"}},
    {"barProduct", "Product actions", {"Prices", "Save", "BOM", "Clear"}},
    {"barHelp", "Help", {"Exit", "Help", "Manual"}},
    {"barSuper", "Internal use only", {"Search", "Comment"}},
  };
  // clang-format on
  for (const auto& b : kBars) {
    SCOPED_TRACE(b.bar);
    auto* bar = w.dlg.findChild<QToolBar*>(QString::fromLatin1(b.bar));
    ASSERT_TRUE(bar);
    const QList<QAction*> actions = bar->actions();
    ASSERT_FALSE(actions.isEmpty());
    auto* title = qobject_cast<QLabel*>(bar->widgetForAction(actions.first()));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QString::fromLatin1(b.title));
    EXPECT_TRUE(title->isVisible());
    QStringList captions;
    for (QAction* a : actions)
      if (a->objectName().startsWith(u"btn")) captions << a->text();
    EXPECT_EQ(captions, b.captions);
  }
  // Editing disables the buttons, not the titles.
  w.dlg.Comps()->Focus(1);
  w.dlg.Editor()->SetMode(1);
  w.dlg.SetEditing(true);
  EXPECT_FALSE(w.a("btnRemarkAdd")->isEnabled());
  EXPECT_TRUE(w.dlg.findChild<QLabel*>(QStringLiteral("barRemarkTitle"))->isEnabled());
}

// The pick-and-place buttons follow the component layers, the report buttons the list's rows,
// and the board's own buttons the page shown.
TEST(AdmWindow, ButtonsFollowTheComponentLayersAndThePage) {
  enum Board { NoComponents, TopOnly, BothSides };
  // clang-format off
  const struct { const char* name; Board board; int page; bool imp, bot, tools, add, reports; } kCases[] = {
    {"NoComponentsView", NoComponents, 0, true,  true,  false, true,  false},
    {"TopOnlyView",      TopOnly,      0, false, true,  true,  true,  true},
    {"BothSidesView",    BothSides,    0, false, false, true,  true,  true},
    {"TopOnlyBomPage",   TopOnly,      1, false, false, false, false, true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages msgs;
    Window w(0, {true, false, true}, 1, 0, nullptr, c.board != NoComponents);
    if (c.board == BothSides) {
      addComp(*w.dlg.Model().EnsureLayer(LayCompBot), {"C1", 5, 5, 0, "1u", "0603", "C-1U"});
      w.dlg.RefreshComponents();
    }
    w.dlg.pages()->setCurrentIndex(c.page);
    w.dlg.UpdateButtons();
    EXPECT_EQ(w.a("btnPnPImport")->isEnabled(), c.imp);
    EXPECT_EQ(w.a("btnPnPImpBot")->isEnabled(), c.bot);
    for (const char* n : {"btnPnPAlign", "btnPnPMove", "btnPnPOutline", "btnPnPKey", "btnPnPExport"}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(w.a(n)->isEnabled(), c.tools);
    }
    for (const char* n : {"btnPnPAdd", "btnPnPFid", "btnBomImport", "btnRemarkAdd", "btnRemarkEdit", "btnRemarkDel"}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(w.a(n)->isEnabled(), c.add);
    }
    for (const char* n : {"btnBomComp", "btnBomSupp", "btnBomPlace", "btnBomTemp"}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(w.a(n)->isEnabled(), c.reports);
    }
    for (const char* n : {"btn356Align", "btn356Merge"}) EXPECT_FALSE(w.a(n)->isEnabled()) << n;  // no test points
  }
}

TEST(AdmWindow, NotABoardOpensNothing) {
  TtrnProduct stencil(QStringLiteral("ProductTypeID=2"));
  stencil.SetProdTypeID(2);
  int shown = 0;
  const auto old = TdlgADM::setExecHook([&](TdlgADM&) { return ++shown; });
  EXPECT_FALSE(TdlgADM::Execute(&stencil, 0, QString()));
  EXPECT_EQ(shown, 0);
  TdlgADM::setExecHook(old);

  TTQProduct shared;
  shared.ShareState = 2;
  shared.Shares.resize(1);
  shared.Shares[0].Scope = 3;
  shared.LastOrdered = QDate(2025, 1, 1);
  EXPECT_EQ(TdlgADM::ShareModeOf(shared), 13);
}

TEST(AdmWindow, CloseQuestionsInOrder) {
  Window w(0, {true, false, true});
  w.comp("R10")->SetAlert(true);
  w.dlg.SetModified(0);
  w.dlg.UpdateButtons();
  ASSERT_TRUE(w.a("btnSave")->isEnabled());
  {
    ScriptedMessages msgs;
    msgs.answers = {mrYes, mrNo};
    w.dlg.close();
    ASSERT_EQ(msgs.asked.size(), 2);
    EXPECT_TRUE(msgs.asked[0].startsWith(QStringLiteral("You have made changes to the product data which have not been saved.")));
    EXPECT_TRUE(msgs.asked[1].startsWith(QStringLiteral("There are \"alerted\" (red text) components")));
    EXPECT_TRUE(w.dlg.isVisible());
  }
  {
    // Editing first: declining to abandon it keeps the window without asking more.
    w.dlg.Comps()->Focus(w.dlg.Comps()->List().Count() > 0 ? 1 : -1);
    w.dlg.Editor()->SetMode(1);
    w.dlg.SetEditing(true);
    ASSERT_TRUE(w.dlg.Editing());
    ScriptedMessages msgs;
    msgs.answers = {mrNo};
    w.dlg.close();
    ASSERT_EQ(msgs.asked.size(), 1);
    EXPECT_TRUE(msgs.asked[0].startsWith(QStringLiteral("You are currently in edit mode.")));
    msgs.answers = {mrYes, mrYes, mrYes};
    w.dlg.close();
    EXPECT_EQ(msgs.asked.size(), 4);
    EXPECT_FALSE(w.dlg.isVisible());
    EXPECT_EQ(w.dlg.result(), QDialog::Rejected);  // nothing was saved
  }
}

namespace {

// A server that stores every post and knows no product and no file; tests override what they need.
class QuietServer : public AdmServer {
public:
  std::unique_ptr<QBuffer> GetProductFile(int32_t) override { return nullptr; }
  bool PostProductFile(int32_t, QIODevice&) override { return true; }
  int32_t UpdateProduct(const QString&) override { return 1; }
  QString GetProductNVPs(int32_t) override { return {}; }
  std::unique_ptr<QBuffer> GetProductContent(int32_t, const QString&) override { return nullptr; }
  QString GetProductFileList(int32_t) override { return {}; }
  int32_t GetProductId(const QString&) override { return 0; }
  int32_t GetProdReorderCount(int32_t) override { return 0; }
};

// Product numbers the office search knows, by their IDs.
class SearchServer final : public QuietServer {
public:
  QStringList asked;
  int32_t GetProductId(const QString& nr) override {
    asked << nr;
    return nr == u"100078" ? 501 : nr == u"100079" ? 502 : 0;
  }
};

}  // namespace

// The office search: text that is no number and an unknown number do nothing, a product that is
// no board is refused and the window keeps its own, a board takes the window's place.
TEST(AdmWindow, ProductSearchTakesOnlyBoards) {
  FakeProductBackend products;
  products.specs.insert(501, FakeProductBackend::specRow(QStringLiteral("ProductTypeID=1\r\nProductNumber=100078")));
  products.specs.insert(502, FakeProductBackend::specRow(QStringLiteral("ProductTypeID=21\r\nProductNumber=100079")));
  SearchServer server;
  Window w(0, {true, true, true}, 1, 0, &server);
  ScriptedMessages msgs;
  const auto search = [&](const char* text) {
    w.dlg.productSearch()->setText(QString::fromLatin1(text));
    w.dlg.FindProduct();
  };
  search("abc");
  EXPECT_TRUE(server.asked.isEmpty());
  search("0");
  EXPECT_EQ(w.dlg.Prod(), &w.prod);
  search("100079");
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("100079 is not a board or PCBA product")});
  EXPECT_EQ(w.dlg.Prod(), &w.prod);
  // Double-clicking the box searches too; the page shown stays, refreshed.
  w.dlg.pages()->setCurrentIndex(1);
  w.dlg.productSearch()->setText(QStringLiteral("100078"));
  QTest::mouseDClick(w.dlg.productSearch(), Qt::LeftButton);
  EXPECT_EQ(w.dlg.pages()->currentIndex(), 1);
  ASSERT_NE(w.dlg.Prod(), &w.prod);
  EXPECT_EQ(w.dlg.Prod()->ProdNr(), QStringLiteral("100078"));
  EXPECT_EQ(w.dlg.Prod()->ProdID(), 501);
  EXPECT_EQ(msgs.asked.size(), 1);
}

TEST(AdmWindow, TheEditorTitleSaysWhenItEdits) {
  Window w(0, {true, false, true});
  const QLabel* title = w.dlg.findChild<QLabel*>(QStringLiteral("pnlTitle2"));
  ASSERT_NE(title, nullptr);
  w.dlg.Comps()->Focus(1);
  w.dlg.Editor()->SetMode(1);
  w.dlg.SetEditing(true);
  EXPECT_EQ(title->text(), QStringLiteral("   EDITING Component properties"));
  w.dlg.SetEditing(false);
  EXPECT_EQ(title->text(), QStringLiteral("   Component properties"));
}

// Delete names the selected designators and deletes nothing unless the answer is Yes.
TEST(AdmWindow, DeleteAsksWithTheDesignators) {
  Window w(0, {true, false, true});
  const CompList& list = w.dlg.Comps()->List();
  QTreeWidget* tree = w.dlg.Comps()->tree();
  const auto select = [&](const QStringList& des) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Row(i).kind == CompRowKind::Instance && list.Row(i).caption == des.first()) w.dlg.Comps()->Focus(i);
    tree->clearSelection();
    for (const QString& d : des)
      for (QTreeWidgetItem* item : tree->findItems(d, Qt::MatchExactly | Qt::MatchRecursive, 0)) item->setSelected(true);
    w.dlg.PopupOpening();
  };
  const QString tail = QStringLiteral("?\r\nThis operation can not be undone.");
  ScriptedMessages msgs;
  msgs.answers = {mrNo, mrNo};
  select({QStringLiteral("R10")});
  w.a("mnuDelComp")->trigger();
  select({QStringLiteral("R10"), QStringLiteral("R11")});
  w.a("mnuDelComp")->trigger();
  EXPECT_EQ(msgs.asked, (QStringList{QStringLiteral("Are you sure you wish to delete component:\r\nR10") + tail,
                                     QStringLiteral("Are you sure you wish to delete components:\r\nR10, R11") + tail}));
  EXPECT_TRUE(w.comp("R10") && w.comp("R11"));
  EXPECT_FALSE(w.dlg.Model().AnyModified());
  msgs.answers = {mrYes};
  w.a("mnuDelComp")->trigger();
  EXPECT_EQ(msgs.asked.size(), 3);
  EXPECT_FALSE(w.comp("R10") || w.comp("R11"));
  EXPECT_TRUE(w.dlg.Model().FModTop);
  EXPECT_FALSE(w.dlg.Model().FModBot);
}

TEST(AdmWindow, EscapeAsksBeforeUnsavedEditsAreLostAndStoresTheZoom) {
  Window w(0, {true, false, true});
  const TextHandler oldText = setTextHandler([](const TextRequest&) -> std::optional<QString> { return QStringLiteral("2.25"); });
  w.a("mnuZoom")->trigger();
  setTextHandler(oldText);
  w.dlg.SetModified(1);
  w.dlg.UpdateButtons();
  ScriptedMessages msgs;
  msgs.answers = {mrNo};
  QTest::keyClick(&w.dlg, Qt::Key_Escape);
  ASSERT_EQ(msgs.asked.size(), 1);
  EXPECT_TRUE(msgs.asked[0].startsWith(QStringLiteral("You have made changes to the product data which have not been saved.")));
  EXPECT_TRUE(w.dlg.isVisible());
  EXPECT_TRUE(w.dlg.Model().AnyModified());
  msgs.answers = {mrYes};
  QTest::keyClick(&w.dlg, Qt::Key_Escape);
  EXPECT_EQ(msgs.asked.size(), 2);
  EXPECT_FALSE(w.dlg.isVisible());
  EXPECT_FALSE(w.dlg.Model().AnyModified());
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadInteger(QStringLiteral("ADM"), QStringLiteral("Zoom"), 0), 22500);
}

TEST(AdmWindow, BomPdfButtonSaysItIsNotMadeYet) {
  Window w(0, {true, false, true});
  ScriptedMessages msgs;
  EXPECT_TRUE(w.a("btnPDF")->isVisible());
  w.a("btnPDF")->setEnabled(true);
  w.a("btnPDF")->trigger();
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("Not yet implemented")});
}

TEST(AdmWindow, ExpandAndCollapseTakeTheSubRows) {
  Window w(0, {true, false, true});
  QTreeWidget* tree = w.dlg.Comps()->tree();
  ASSERT_GT(tree->topLevelItemCount(), 0);
  QTreeWidgetItem* cls = tree->topLevelItem(0);
  ASSERT_GT(cls->childCount(), 0);
  QTreeWidgetItem* part = cls->child(0);
  ASSERT_GT(part->childCount(), 0);  // the resistor's two instances
  const auto all = [&](bool expanded) { return cls->isExpanded() == expanded && part->isExpanded() == expanded; };
  tree->setCurrentItem(cls);
  w.dlg.PopupOpening();
  ASSERT_TRUE(w.a("mnuExpand")->isEnabled());
  w.a("mnuCollapse")->trigger();
  EXPECT_TRUE(all(false));
  w.a("mnuExpand")->trigger();
  EXPECT_TRUE(all(true));
  w.a("mnuCollapse")->trigger();
  EXPECT_TRUE(all(false));
}

TEST(AdmWindow, LinkGivesEveryInstanceThePartFound) {
  Window w(0, {true, false, true});
  QStringList searched;
  int hits = 0;
  w.dlg.partSearch = [&](const QString& mpn) {
    searched << mpn;
    TOctoPartResultSet set;
    set.hits = hits;
    if (hits > 0) {
      TOctoPartResult r;
      r.part.id = QStringLiteral("part-77");
      r.part.mpn = QStringLiteral("rc-10k ");  // the component's number, case and blanks aside: no question
      r.part.manufacturer.name = QStringLiteral("Maker");
      set.results.push_back(r);
    }
    return set;
  };
  const CompList& list = w.dlg.Comps()->List();
  const auto focusInstance = [&] {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Row(i).kind == CompRowKind::Instance) {
        w.dlg.Comps()->Focus(i);
        return;
      }
  };
  ScriptedMessages msgs;
  focusInstance();
  w.a("btnOctopart")->trigger();
  EXPECT_EQ(searched, QStringList{QStringLiteral("RC-10K")});
  EXPECT_TRUE(w.comp("R10")->UID().isEmpty());
  EXPECT_FALSE(w.dlg.Model().AnyModified());

  hits = 1;
  focusInstance();
  w.a("btnOctopart")->trigger();
  for (const char* des : {"R10", "R11"}) {
    SCOPED_TRACE(des);
    EXPECT_EQ(w.comp(des)->UID(), QStringLiteral("part-77"));
    EXPECT_EQ(w.comp(des)->ManufName(), QStringLiteral("Maker"));
    EXPECT_TRUE(w.comp(des)->OkBom());
  }
  EXPECT_TRUE(w.dlg.Model().AnyModified());
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
}

// Linking a class row tries every part under it: a part the search misses stays unlinked and the
// next one is still tried; the progress runs ten steps a part and is hidden afterwards.
TEST(AdmWindow, LinkingAClassRowTriesEveryPartUnderIt) {
  Window w(0, {true, false, true});
  TQelLayerItem& top = *w.dlg.Model().Layer(LayCompTop);
  addComp(top, {"R12", 25, 15, 0, "22k", "0603", "RC-22K"});
  addComp(top, {"R13", 28, 15, 0, "47k", "0603", "RC-47K"});
  w.dlg.RefreshComponents();
  const CompList& list = w.dlg.Comps()->List();
  int classRow = -1;
  for (int i = 0; i < list.Count() && classRow < 0; ++i)
    if (list.Row(i).kind == CompRowKind::Component && list.Row(i).comp->Des().startsWith(u'R')) classRow = list.Row(i).parent;
  ASSERT_GE(classRow, 0);
  ASSERT_EQ(list.Row(classRow).children.size(), 3);
  auto* progress = w.dlg.findChild<QProgressBar*>();
  ASSERT_TRUE(progress);
  QStringList searched;
  QList<int> steps;
  w.dlg.partSearch = [&](const QString& mpn) {
    searched << mpn;
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 30);
    steps << progress->value();
    TOctoPartResultSet set;
    set.hits = mpn == u"RC-22K" ? 0 : 1;
    if (set.hits) {
      TOctoPartResult r;
      r.part.id = QStringLiteral("id-") + mpn;
      r.part.mpn = mpn;
      r.part.manufacturer.name = QStringLiteral("Maker");
      set.results.push_back(r);
    }
    return set;
  };
  ScriptedMessages msgs;
  w.dlg.Comps()->Focus(classRow);
  w.a("btnOctopart")->trigger();
  EXPECT_EQ(QSet<QString>(searched.begin(), searched.end()),
            (QSet<QString>{QStringLiteral("RC-10K"), QStringLiteral("RC-22K"), QStringLiteral("RC-47K")}));
  EXPECT_EQ(searched.size(), 3);
  EXPECT_EQ(steps, (QList<int>{0, 10, 20}));
  EXPECT_FALSE(progress->isVisible());
  // clang-format off
  const struct { const char* des; const char* uid; } kLinks[] = {
    {"R10", "id-RC-10K"}, {"R11", "id-RC-10K"}, {"R12", ""}, {"R13", "id-RC-47K"},
  };
  // clang-format on
  for (const auto& l : kLinks) {
    SCOPED_TRACE(l.des);
    EXPECT_EQ(w.comp(l.des)->UID(), QString::fromLatin1(l.uid));
    EXPECT_EQ(w.comp(l.des)->OkBom(), *l.uid != 0);
  }
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
}

// Ctrl+D in the list edits the focused part (an instance hands over to its part) and starts its
// search; a search the user continues saves the part and goes on to the next part. A class row
// has no part to search.
TEST(AdmWindow, SearchFromTheListGoesOnToTheNextPart) {
  Window w(0, {true, false, true});
  addComp(*w.dlg.Model().Layer(LayCompTop), {"R12", 25, 15, 0, "22k", "0603", "RC-22K"});
  w.dlg.RefreshComponents();
  const CompList& list = w.dlg.Comps()->List();
  QStringList searched;
  QList<int> modes;
  w.dlg.Editor()->SearchRunner = [&](TSearchCompRec& rec, TOctopartMode, int32_t) {
    searched << rec.ManufPN;
    modes << w.dlg.Editor()->Mode();
    if (searched.size() > 1) return mrCancel;
    rec.ManufPN = QStringLiteral("RC-10K-X");
    return mrContinue;
  };
  int instance = -1, classRow = -1;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Row(i).kind == CompRowKind::Instance && list.Row(i).comp->Des() == u"R11") instance = i;
    if (list.Row(i).kind == CompRowKind::Class && classRow < 0) classRow = i;
  }
  ASSERT_GE(instance, 0);
  ASSERT_GE(classRow, 0);
  w.dlg.Comps()->Focus(classRow);
  QTest::keyClick(&w.dlg, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(searched.isEmpty());
  EXPECT_FALSE(w.dlg.Editing());

  const int part = list.Row(instance).parent;
  int next = -1;
  for (int i = part + 1; i < list.Count() && next < 0; ++i)
    if (list.Row(i).kind == CompRowKind::Component) next = i;
  ASSERT_GE(next, 0);
  const QString nextMpn = list.Row(next).comp->ManufPN();
  w.dlg.Comps()->Focus(instance);
  QTest::keyClick(&w.dlg, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(searched, (QStringList{QStringLiteral("RC-10K"), nextMpn}));
  EXPECT_EQ(modes, (QList<int>{1, 1}));  // the part, not the instance
  EXPECT_EQ(w.comp("R10")->ManufPN(), QStringLiteral("RC-10K-X"));
  EXPECT_TRUE(w.dlg.Editing());
  EXPECT_EQ(list.Focused(), next);
}

// Prices asks about do-not-place instances, hands the estimator one line per part and shows the
// estimator's summary under the label.
TEST(AdmWindow, PricesAskAboutDnpAndShowTheEstimate) {
  Window w(0, {true, false, true});
  ASSERT_EQ(w.a("btnPrice")->text(), QStringLiteral("Prices"));
  w.comp("R11")->SetDNP(true);
  w.dlg.Model().RefreshComponents();
  const CompList& list = w.dlg.Comps()->List();
  int row = -1;
  for (int i = 0; i < list.Count(); ++i)
    if (list.Row(i).kind == CompRowKind::Component) row = i;
  ASSERT_GE(row, 0);
  const QString key = QStringLiteral("NoUID-%1=RC-10K|").arg(row, 4, 10, QLatin1Char('0'));
  QStringList sent;
  w.dlg.priceEstimator = [&](const QString& lines, int32_t, QString& summary) {
    sent << lines;
    summary = QStringLiteral("EUR 4,20 for 1 boards");
  };
  ScriptedMessages msgs;
  msgs.answers = {mrNo, mrYes};
  EXPECT_FALSE(w.dlg.estPriceLabel()->isVisible());
  w.a("btnPrice")->trigger();
  w.a("btnPrice")->trigger();
  const QString question = QStringLiteral("There are 1 DNP components.\r\nDo you wish to exclude them from the price estimate?");
  EXPECT_EQ(msgs.asked, (QStringList{question, question}));
  EXPECT_EQ(sent, (QStringList{key + u'2', key + u'1'}));
  EXPECT_EQ(w.dlg.estPriceLabel()->text(), QStringLiteral("Estimated cost of components: EUR 4,20 for 1 boards"));
  EXPECT_TRUE(w.dlg.estPriceLabel()->isVisible());
}

// A part without part number or value is priced by its original text, and without that by its
// kind.
TEST(AdmWindow, PricesFallBackToTheOriginalTextAndTheKind) {
  Window w(0, {true, false, true});
  TQelLayerItem& top = *w.dlg.Model().Layer(LayCompTop);
  TQelFeComponent& plug = addComp(top, {"J1", 25, 15});
  plug.SetStyle(csConn);
  plug.SetOriginal(QStringLiteral("Header 2x5"));
  TQelFeComponent& cell = addComp(top, {"BT1", 28, 15});
  cell.SetStyle(csBatt);
  w.dlg.RefreshComponents();
  QString sent;
  w.dlg.priceEstimator = [&](const QString& lines, int32_t, QString&) { sent = lines; };
  ScriptedMessages msgs;
  w.a("btnPrice")->trigger();
  const QStringList lines = sent.split(QStringLiteral("\r\n"));
  ASSERT_FALSE(CompStyleToText(csBatt).isEmpty());
  for (const QString& query : {QStringLiteral("Header 2x5"), CompStyleToText(csBatt)}) {
    const QRegularExpression line(QStringLiteral("^NoUID-\\d{4}=") + QRegularExpression::escape(query) + QStringLiteral("\\|1$"));
    EXPECT_EQ(lines.filter(line).size(), 1) << sent.toStdString();
  }
  EXPECT_EQ(lines.size(), 3);
}

// Without the Plus right the button opens the assembly RFQ; data not ready for it is named first,
// and No opens nothing.
TEST(AdmWindow, RfqWarnsAboutDataNotReadyFirst) {
  Window w(0, {false, false, true});
  QAction* rfq = w.a("btnPrice");
  ASSERT_EQ(rfq->text(), QStringLiteral("RFQ"));
  ASSERT_TRUE(rfq->isEnabled());
  w.dlg.SetContact(QStringLiteral("Ann"));
  QStringList opened;
  w.dlg.rfqDialog = [&](TtrnProduct* prod, int32_t fiducials, const QString& contact) {
    EXPECT_EQ(prod, &w.prod);
    opened << QStringLiteral("%1 %2").arg(fiducials).arg(contact);
  };
  ScriptedMessages msgs;
  msgs.answers = {mrFirstCommand + 1, mrFirstCommand};
  rfq->trigger();
  EXPECT_TRUE(opened.isEmpty());
  rfq->trigger();
  EXPECT_EQ(opened, QStringList{QStringLiteral("0 Ann")});
  // One part (two resistors) unapproved, both placements unapproved, no fiducial on the top side.
  const QString warning = QStringLiteral(
      "There are 1 components which have not been approved for BOM.\r\n"
      "There are 2 PnP components which have not been approved for placement.\r\n"
      "At least 3 fiducial marks should be defined for each side on which PnP components are to be placed.\r\n"
      "\r\nIt is strongly recommended that you correct these issues before generating an RFQ.\r\n"
      "Are you sure you wish to generate an RFQ now?");
  EXPECT_EQ(msgs.asked, (QStringList{warning, warning}));
  ASSERT_EQ(msgs.requests.size(), 2u);
  EXPECT_EQ(msgs.requests[0].kind, MsgKind::Warning);
}

TEST(AdmWindow, BomExportWritesTheShownReport) {
  QTemporaryDir dir;
  QString proposed;
  const FileNameHandler old = setFileNameHandler([&](const FileNameRequest& r) {
    proposed = r.fileName;
    return dir.filePath(QStringLiteral("report"));  // the extension is forced to .xls
  });
  {
    Window w(0, {true, false, true});
    ScriptedMessages msgs;
    EXPECT_FALSE(w.a("btnBomExport")->isEnabled());
    w.dlg.ExportBom();  // no report shown yet
    EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("No report selected for export")});
    EXPECT_TRUE(proposed.isEmpty());
    msgs.asked.clear();
    w.a("btnBomComp")->trigger();
    ASSERT_EQ(w.dlg.pages()->currentIndex(), 1);
    ASSERT_TRUE(w.a("btnBomExport")->isEnabled());
    w.a("btnBomExport")->trigger();
    EXPECT_EQ(proposed, QStringLiteral("100077 Component list.xls"));
    EXPECT_TRUE(msgs.asked.isEmpty());
    EXPECT_FALSE(w.a("btnBomExport")->isEnabled());
    EXPECT_FALSE(w.a("btnPDF")->isEnabled());
    const TWorkbook book = TWorkbook::Load(dir.filePath(QStringLiteral("report.xls")));
    ASSERT_EQ(book.SheetCount(), 1);
    const QTableWidget* grid = w.dlg.findChild<QTableWidget*>(QStringLiteral("gridBom"));
    const QList<QStringList>& rows = book.Sheets.at(0).Rows;
    ASSERT_EQ(rows.size(), grid->rowCount());
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c) {
        const QString want = grid->item(r, c) ? grid->item(r, c)->text() : QString();
        EXPECT_EQ(c < rows.at(r).size() ? rows.at(r).at(c) : QString(), want) << r << "," << c;
      }
    bool hasPart = false;
    for (const QStringList& row : rows) hasPart = hasPart || row.contains(QStringLiteral("RC-10K"));
    EXPECT_TRUE(hasPart);

    // The name the extension was forced to is a file already: the export asks before it is
    // replaced, and No leaves it as it was.
    const QString xls = dir.filePath(QStringLiteral("report.xls"));
    QFile mine(xls);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mine.write("the user's own file");
    mine.close();
    const QString question = QStringLiteral("File %1 already exists\rOk to overwrite ?").arg(xls);
    msgs.answers = {mrNo};
    w.a("btnBomComp")->trigger();
    w.a("btnBomExport")->trigger();
    EXPECT_EQ(msgs.asked, QStringList{question});
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("the user's own file"));
    mine.close();
    EXPECT_TRUE(w.a("btnBomExport")->isEnabled());
    msgs.answers = {mrYes};
    w.a("btnBomExport")->trigger();
    EXPECT_EQ(msgs.asked, (QStringList{question, question}));
    EXPECT_EQ(TWorkbook::Load(xls).Sheets.at(0).Rows.size(), grid->rowCount());
    EXPECT_FALSE(w.a("btnBomExport")->isEnabled());
  }
  {
    // Shared for quotes (with the Plus right the button shows): refused with its message, no file.
    QFile::remove(dir.filePath(QStringLiteral("report.xls")));
    Window w(1, {true, false, true});
    ScriptedMessages msgs;
    w.a("btnBomComp")->trigger();
    EXPECT_FALSE(w.a("btnBomExport")->isEnabled());
    w.dlg.ExportBom();
    EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("This product has been shared for quote purposes only. You may not export the BOM.")});
    w.dlg.ExportPnP();
    EXPECT_EQ(msgs.asked.last(), QStringLiteral("This product has been shared for quote purposes only. You may not export the PnP data."));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("report.xls"))));
  }
  setFileNameHandler(old);
}

TEST(AdmWindow, PnPExportOpensOnTheWindowsComponents) {
  Window w(0, {true, false, true});
  QStringList previewed;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TdlgPnPExport*>(QApplication::activeModalWidget());
    if (!dlg) return;
    const QTableWidget* g = dlg->previewGrid();
    for (int r = 0; r < g->rowCount(); ++r)
      for (int c = 0; c < g->columnCount(); ++c)
        if (g->item(r, c)) previewed << g->item(r, c)->text();
    dlg->reject();
  });
  w.a("btnPnPExport")->trigger();
  EXPECT_TRUE(previewed.contains(QStringLiteral("R10")));
  EXPECT_TRUE(previewed.contains(QStringLiteral("R11")));
}

TEST(AdmWindow, AlignByMouseInBothPickOrders) {
  for (bool componentFirst : {true, false}) {
    SCOPED_TRACE(componentFirst ? "ComponentFirst" : "PadsFirst");
    Window w(0, {true, false, true});
    ScriptedMessages msgs;
    QAction* align = w.a("btnPnPAlign");
    ASSERT_TRUE(align->isEnabled());
    align->trigger();
    ASSERT_EQ(w.dlg.CurrentTool(), toolAlign);
    EXPECT_EQ(w.dlg.helpTitle()->text(), QStringLiteral("   Info: Align component layer"));
    // Close enough that a pixel is far below the 0.1 mm pick square.
    TQelViewer* v = w.dlg.Viewer()->Viewer();
    v->SetZoomBox(TQelBox(mm(8), mm(8), mm(13), mm(12)));
    v->DrawStepItem(true);
    const QPoint onComp = w.screen(mmPt(10, 10));
    const TQelPoint back = v->ScreenToStepCoordinates(onComp);
    ASSERT_LT(std::abs(back.X - mm(10)) + std::abs(back.Y - mm(10)), 40000);
    const QPoint padsFrom = w.screen(mmPt(9.7, 9.5)), padsTo = w.screen(mmPt(11.3, 9.9));
    if (componentFirst) {
      w.click(onComp);
      w.drag(padsFrom, padsTo);
    } else {
      w.drag(padsFrom, padsTo);
      w.click(onComp);
    }
    EXPECT_EQ(w.comp("R10")->Location(), mmPt(10.5, 9.8));
    EXPECT_EQ(w.comp("R11")->Location(), mmPt(20.5, 9.8));
    EXPECT_EQ(w.dlg.CurrentTool(), toolNone);  // align releases itself
    EXPECT_TRUE(w.a("btnSave")->isEnabled());
    EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
  }
}

// Seen whole, a board's pixel is wider than the 0.1 mm pick square: a click a few pixels beside a
// component's centre, on its marker, still picks it.
TEST(AdmWindow, AClickOnAMarkerPicksItsComponent) {
  Window w(0, {true, false, true});
  ScriptedMessages msgs;
  w.a("btnPnPAlign")->trigger();
  ASSERT_EQ(w.dlg.CurrentTool(), toolAlign);
  TQelViewer* v = w.dlg.Viewer()->Viewer();
  v->SetZoomBox(TQelBox(0, 0, mm(150), mm(100)));
  v->DrawStepItem(true);
  const QPoint beside = w.screen(mmPt(10, 10)) + QPoint(3, -2);
  ASSERT_GT(std::abs(v->ScreenToStepCoordinates(beside).X - mm(10)), 100000)
      << "more than the pick square away";
  w.click(beside);
  EXPECT_TRUE(w.dlg.Model().fHasFirstPick);
  EXPECT_EQ(w.dlg.Model().FAlignPt, mmPt(10, 10));
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
}

// The placing tools need exactly one visible component layer: they ask which side to show, or
// which layer to make, and Cancel leaves the tool released and the layers as they were.
TEST(AdmWindow, PlacingToolsAskForOneVisibleComponentLayer) {
  const QString oneVisible = QStringLiteral(
      "There must be one (and only one) visible component layer to perform this operation.\r\n"
      "Do you wish to make the top side visible?\r\n(If you answer NO then the bottom side will be made visible.)");
  const QString noneVisible = QStringLiteral(
      "There are no visible components. Do you wish to create a component layer on the bottom side?\r\n"
      "If not, then please make the desired component layer visible.");
  const QString noLayers = QStringLiteral(
      "This product has no component layers.\r\nDo you wish to place on the top side?\r\n"
      "(If you answer NO then the component will be placed on the bottom side.)");
  enum Layers { BothShown, BothHidden, TopHidden, NoLayers };
  // Layer states: -1 missing, 0 hidden, 1 shown. No to making a missing layer leaves the hidden
  // one hidden: the user shows the side wanted.
  // clang-format off
  const struct { const char* name; Layers layers; const char* button; int answer; const QString& asked; int top, bot; int tool; } kCases[] = {
    {"BothShownYes",    BothShown,  "btnPnPAlign", mrFirstCommand,     oneVisible,  1, 0,  toolAlign},
    {"BothShownNo",     BothShown,  "btnPnPMove",  mrFirstCommand + 1, oneVisible,  0, 1,  toolMove},
    {"BothShownCancel", BothShown,  "btnPnPKey",   mrCancel,           oneVisible,  1, 1,  toolNone},
    {"BothHiddenAdd",   BothHidden, "btnPnPFid",   mrFirstCommand + 1, oneVisible,  0, 1,  toolFiducial},
    {"TopHiddenYes",    TopHidden,  "btnPnPAdd",   mrYes,              noneVisible, 0, 1,  toolAdd},
    {"TopHiddenNo",     TopHidden,  "btnPnPAdd",   mrNo,               noneVisible, 0, -1, toolAdd},
    {"NoLayersYes",     NoLayers,   "btnPnPAdd",   mrFirstCommand,     noLayers,    1, -1, toolAdd},
    {"NoLayersNo",      NoLayers,   "btnPnPFid",   mrFirstCommand + 1, noLayers,    -1, 1, toolFiducial},
    {"NoLayersCancel",  NoLayers,   "btnPnPAdd",   mrCancel,           noLayers,    -1, -1, toolNone},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Window w(0, {true, false, true}, 1, 0, nullptr, c.layers != NoLayers);
    AssemblyDataManager& m = w.dlg.Model();
    if (c.layers == BothShown || c.layers == BothHidden) m.EnsureLayer(LayCompBot);
    if (c.layers == BothHidden || c.layers == TopHidden) m.SetLayerShown(LayCompTop, false);
    if (c.layers == BothHidden) m.SetLayerShown(LayCompBot, false);
    w.dlg.UpdateButtons();
    ScriptedMessages msgs;
    msgs.answers = {c.answer};
    QAction* button = w.a(c.button);
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    EXPECT_EQ(msgs.asked, QStringList{c.asked});
    const auto state = [&](int32_t id) { return !m.Layer(id) ? -1 : m.LayerShown(id) ? 1 : 0; };
    EXPECT_EQ(state(LayCompTop), c.top);
    EXPECT_EQ(state(LayCompBot), c.bot);
    EXPECT_EQ(w.dlg.CurrentTool(), c.tool);
    EXPECT_EQ(button->isChecked(), c.tool != toolNone);
  }
}

// A tool works on the board as it lies: a turned or mirrored view is turned and mirrored back.
TEST(AdmWindow, ToolsTurnTheViewBackUpright) {
  // clang-format off
  const struct { const char* name; int turns; bool mirrored; } kCases[] = {
    {"Quarter", 1, false}, {"Half", 2, false}, {"ThreeQuarters", 3, false}, {"Mirrored", 0, true}, {"MirroredHalf", 2, true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Window w(0, {true, false, true});
    TQelViewer* v = w.dlg.Viewer()->Viewer();
    for (int i = 0; i < c.turns; ++i) v->RotateView(true, false);
    if (c.mirrored) v->MirrorView(true);
    ASSERT_EQ(v->ViewRot(), 90 * c.turns);
    ASSERT_EQ(v->ViewMir(), c.mirrored);
    w.a("btnRemarkAdd")->trigger();
    ASSERT_EQ(w.dlg.CurrentTool(), toolRemarkAdd);
    EXPECT_EQ(v->ViewRot(), 0);
    EXPECT_FALSE(v->ViewMir());
  }
}

// With no tool, a click with exactly Ctrl and Alt focuses the component under the cursor.
TEST(AdmWindow, CtrlAltClickFocusesTheComponentThere) {
  Window w(0, {true, false, true});
  ASSERT_TRUE(w.focusRow(QStringLiteral("R10")));
  const auto clickR11 = [&](Qt::KeyboardModifiers mods) { w.click(w.screen(mmPt(20, 10)), mods); };
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
                                           Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier}) {
    clickR11(mods);
    ASSERT_TRUE(w.dlg.Comps()->FocusedComp());
    EXPECT_EQ(w.dlg.Comps()->FocusedComp()->Des(), QStringLiteral("R10"));
  }
  clickR11(Qt::ControlModifier | Qt::AltModifier);
  ASSERT_TRUE(w.dlg.Comps()->FocusedComp());
  EXPECT_EQ(w.dlg.Comps()->FocusedComp()->Des(), QStringLiteral("R11"));
}

// Aligning test points shows one test-point layer when none is: the bottom one while the bottom
// copper is shown, else the top one when there is one.
TEST(AdmWindow, TestPointAlignShowsATestPointLayer) {
  // clang-format off
  const struct { const char* name; bool bottomCopper; bool hasTop; bool top, bot; } kCases[] = {
    {"BottomCopperShown",  true,  true,  false, true},
    {"BottomCopperHidden", false, true,  true,  false},
    {"OnlyBottomLayer",    false, false, false, true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Window w(0, {true, false, true});
    AssemblyDataManager& m = w.dlg.Model();
    TQelStepItem& step = *m.Step();
    if (c.hasTop) addPad(shownLayer(step, LayTestTop, false), 10, 9.8, 0.3, "R10", "1");
    addPad(shownLayer(step, LayTestBot, false), 11, 9.8, 0.3, "R10", "2");
    shownLayer(step, LayCopperBot, c.bottomCopper);
    w.dlg.UpdateButtons();
    ASSERT_TRUE(w.a("btn356Align")->isEnabled());
    w.a("btn356Align")->trigger();
    EXPECT_EQ(w.dlg.CurrentTool(), toolAlignTP);
    EXPECT_EQ(m.LayerShown(LayTestTop), c.top);
    EXPECT_EQ(m.LayerShown(LayTestBot), c.bot);
  }
}

TEST(AdmWindow, AddComponentDialogStaysOpenUntilValid) {
  Window w(0, {true, false, true});
  ScriptedMessages msgs;
  QStringList titles;
  const auto old = TdlgAddComponent::setExecHook([&](TdlgAddComponent& d) {
    for (const char* text : {"", "10", "r10"}) {
      d.edit()->setText(QString::fromLatin1(text));
      d.tryAccept();
      EXPECT_EQ(d.result(), 0);
      titles.append(msgs.requests.back().caption);
    }
    EXPECT_EQ(d.edit()->text(), QStringLiteral("r12"));  // R10 and R11 are taken
    d.tryAccept();
    return d.result();
  });
  w.a("btnPnPAdd")->trigger();
  ASSERT_EQ(w.dlg.CurrentTool(), toolAdd);
  w.click(w.screen(mmPt(25, 15)));
  TdlgAddComponent::setExecHook(old);
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Designator not specified"), QStringLiteral("Invalid designator"),
                                 QStringLiteral("Designator not unique")}));
  TQelFeComponent* made = w.comp("R12");
  ASSERT_TRUE(made);
  EXPECT_TRUE(w.a("btnSave")->isEnabled());
  EXPECT_EQ(w.dlg.CurrentTool(), toolAdd);  // add stays pressed
}

// Moving the list's focus releases a pressed tool, whether the user clicks a row or the window
// focuses one; the list's own rebuild after an added component leaves the add tool pressed.
TEST(AdmWindow, AFocusChangeReleasesTheTools) {
  Window w(0, {true, false, true});
  QTreeWidget* tree = w.dlg.Comps()->tree();
  for (const char* tool : {"btnPnPAdd", "btnPnPMove", "btnPnPOutline"}) {
    SCOPED_TRACE(tool);
    ASSERT_TRUE(w.focusRow(QStringLiteral("R11")));
    w.a(tool)->trigger();
    ASSERT_NE(w.dlg.CurrentTool(), toolNone);
    const QList<QTreeWidgetItem*> r10 =
        tree->findItems(QStringLiteral("R10"), Qt::MatchExactly | Qt::MatchRecursive, 0);
    ASSERT_EQ(r10.size(), 1);
    tree->setCurrentItem(r10.first());
    EXPECT_EQ(w.dlg.CurrentTool(), toolNone);
    EXPECT_EQ(w.dlg.Comps()->List().FocusedComp(), w.comp("R10"));
  }
  w.a("btnPnPAdd")->trigger();
  ASSERT_TRUE(w.focusRow(QStringLiteral("R11")));
  EXPECT_EQ(w.dlg.CurrentTool(), toolNone);

  w.a("btnPnPAdd")->trigger();
  const auto old = TdlgAddComponent::setExecHook([](TdlgAddComponent& d) {
    d.edit()->setText(QStringLiteral("R30"));
    d.tryAccept();
    return d.result();
  });
  w.click(w.screen(mmPt(25, 15)));
  TdlgAddComponent::setExecHook(old);
  ASSERT_TRUE(w.comp("R30"));
  EXPECT_EQ(w.dlg.CurrentTool(), toolAdd);
  EXPECT_EQ(w.dlg.Comps()->List().FocusedComp(), w.comp("R11"));  // the rebuild keeps the focus
}

TEST(AdmWindow, RemarkFromADraggedBox) {
  Window w(0, {true, false, true});
  w.dlg.inputMemo = [](const QString& caption, const QString&, QString& text) {
    EXPECT_EQ(caption, QStringLiteral("Place remark"));
    text = QStringLiteral("Check this\nand that");
    return true;
  };
  w.a("btnRemarkAdd")->trigger();
  w.drag(w.screen(mmPt(2, 2)), w.screen(mmPt(12, 8)));
  TQelLayerItem* rm = w.dlg.Model().Layer(LayRemark);
  ASSERT_TRUE(rm);
  ASSERT_EQ(rm->FeatureCount(), 6);
  // The circle is centred on the dragged 10 x 6 mm box, not on the square framing the rubber
  // circle; the lines start at its right edge, one cell (2 mm) apart below its top. A pixel apart
  // at most, as the drag was made on the screen.
  TQelViewer* v = w.dlg.Viewer()->Viewer();
  const int32_t pixel = std::abs(v->ScreenToStepCoordinates(QPoint(101, 100)).X - v->ScreenToStepCoordinates(QPoint(100, 100)).X);
  const TQelPoint want[] = {mmPt(2, 5), mmPt(7, 10), mmPt(12, 5), mmPt(7, 0), mmPt(12, 7.99), mmPt(12, 5.99)};
  const TQelListFeature& fs = rm->LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(std::abs(fs.GetItem(i)->Location().X - want[i].X), pixel);
    EXPECT_LE(std::abs(fs.GetItem(i)->Location().Y - want[i].Y), pixel);
  }
  EXPECT_TRUE(w.dlg.Model().FModRemark);
  EXPECT_EQ(w.dlg.CurrentTool(), toolNone);

  // While dragging, each rubber circle takes the previous one away: a detour shows the same.
  w.a("btnRemarkAdd")->trigger();
  const QImage before = v->Picture();
  const QPoint a = w.screen(mmPt(15, 5)), b = w.screen(mmPt(25, 8)), c = w.screen(mmPt(19, 15));
  w.dlg.ImgMouseDown(Qt::LeftButton, Qt::NoModifier, a);
  w.dlg.ImgMouseMove(Qt::LeftButton, Qt::NoModifier, c);
  const QImage direct = v->Picture();
  w.dlg.ImgMouseMove(Qt::LeftButton, Qt::NoModifier, b);
  w.dlg.ImgMouseMove(Qt::LeftButton, Qt::NoModifier, c);
  EXPECT_NE(direct, before);
  EXPECT_EQ(v->Picture(), direct);
}

// Delete asks first; No leaves every remark, Yes takes the circle hit at its edge (its arcs touch)
// and nothing outside the box: the remark's text and the other remark stay.
TEST(AdmWindow, RemarkDeleteAsksAndTakesOnlyWhatTheBoxHits) {
  Window w(0, {true, false, true});
  QStringList texts = {QStringLiteral("Check"), QStringLiteral("Two")};
  w.dlg.inputMemo = [&](const QString&, const QString&, QString& text) {
    text = texts.takeFirst();
    return true;
  };
  w.a("btnRemarkAdd")->trigger();
  w.drag(w.screen(mmPt(2, 2)), w.screen(mmPt(12, 8)));  // circle 2..12 x 0..10 mm
  w.a("btnRemarkAdd")->trigger();
  w.drag(w.screen(mmPt(18, 12)), w.screen(mmPt(22, 16)));
  TQelLayerItem* rm = w.dlg.Model().Layer(LayRemark);
  ASSERT_TRUE(rm);
  ASSERT_EQ(rm->FeatureCount(), 10);
  w.dlg.Model().FModRemark = false;

  const QPoint from = w.screen(mmPt(1.6, 4.6)), to = w.screen(mmPt(2.4, 5.4));  // the first circle's west point
  ScriptedMessages msgs;
  msgs.answers = {mrNo, mrYes};
  w.a("btnRemarkDel")->trigger();
  w.drag(from, to);
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("Are you sure you wish to delete the selected remarks?")});
  EXPECT_EQ(rm->FeatureCount(), 10);
  EXPECT_FALSE(w.dlg.Model().FModRemark);

  w.a("btnRemarkDel")->trigger();
  w.drag(from, to);
  EXPECT_EQ(msgs.asked.size(), 2);
  EXPECT_TRUE(w.dlg.Model().FModRemark);
  QStringList left;
  int strokes = 0;
  const TQelListFeature& fs = rm->LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    if (const auto* t = dynamic_cast<const TQelFeTextItem*>(fs.GetItem(i))) {
      left << t->Text();
    } else {
      ++strokes;
      EXPECT_GT(fs.GetItem(i)->Location().X, mm(17));  // the second remark's circle
    }
  }
  EXPECT_EQ(left, (QStringList{QStringLiteral("Check"), QStringLiteral("Two")}));
  EXPECT_EQ(strokes, 4);
}

// Edit asks for the text of the one remark line the box touches; Cancel keeps it as it was.
TEST(AdmWindow, RemarkEditAsksForTheLinesText) {
  Window w(0, {true, false, true});
  w.dlg.inputMemo = [](const QString&, const QString&, QString& text) {
    text = QStringLiteral("Check");
    return true;
  };
  w.a("btnRemarkAdd")->trigger();
  w.drag(w.screen(mmPt(2, 2)), w.screen(mmPt(12, 8)));  // circle 2..12 x 0..10 mm, text from (12, 7.99)
  TQelLayerItem* rm = w.dlg.Model().Layer(LayRemark);
  ASSERT_TRUE(rm);
  const auto text = [&] {
    const TQelListFeature& fs = rm->LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (const auto* t = dynamic_cast<const TQelFeTextItem*>(fs.GetItem(i))) return t->Text();
    return QString();
  };
  std::vector<TextRequest> asked;
  std::deque<std::optional<QString>> answers = {std::nullopt, QStringLiteral("Checked")};
  const TextHandler old = setTextHandler([&](const TextRequest& r) {
    asked.push_back(r);
    const std::optional<QString> a = answers.front();
    answers.pop_front();
    return a;
  });
  ScriptedMessages msgs;
  for (const char* want : {"Check", "Checked"}) {
    SCOPED_TRACE(want);
    w.dlg.Model().FModRemark = false;
    w.a("btnRemarkEdit")->trigger();
    w.drag(w.screen(mmPt(12.5, 8.2)), w.screen(mmPt(13.5, 8.8)));
    EXPECT_EQ(text(), QString::fromLatin1(want));
    EXPECT_EQ(w.dlg.Model().FModRemark, QByteArray(want) == "Checked");
  }
  setTextHandler(old);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, QStringLiteral("Edit remark text"));
  EXPECT_EQ(asked[0].prompt, QStringLiteral("Text"));
  EXPECT_EQ(asked[0].value, QStringLiteral("Check"));
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
}

// Merge puts the pin named as a first pin first and keys the part; other names leave it unkeyed. The viewer's status text is cleared afterwards.
TEST(AdmWindow, MergeKnowsTheFirstPinsNames) {
  // clang-format off
  const struct { const char* pin; bool first; } kCases[] = {
    {"1", true}, {"A1", true}, {"a1", true}, {"P", true}, {"p", true}, {"C", true}, {"K", true}, {"k", true},
    {"PLUS", true}, {"Pos", true}, {"CATHODE", true}, {"Kathode", true},
    {"Q", false}, {"11", false}, {"A10", false}, {"PIN", false}, {"CC", false}, {"KK", false},
  };
  // clang-format on
  Window w(0, {true, false, true});
  AssemblyDataManager& m = w.dlg.Model();
  TQelLayerItem& top = *m.Layer(LayCompTop);
  TQelLayerItem& tp = shownLayer(*m.Step(), LayTestTop);
  std::vector<QByteArray> names;
  double x = 40;
  for (const auto& c : kCases) {
    names.push_back("U" + QByteArray::number(int(names.size()) + 1));
    addComp(top, {names.back().constData(), x, 30});
    addPad(tp, x - 1, 30, 0.3, names.back().constData(), c.pin);
    addPad(tp, x, 30, 0.3, names.back().constData(), "N1");
    addPad(tp, x + 1, 30, 0.3, names.back().constData(), "N2");
    x += 5;
  }
  w.dlg.RefreshComponents();
  ASSERT_TRUE(w.a("btn356Merge")->isEnabled());
  w.a("btn356Merge")->trigger();
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(kCases[i].pin);
    TQelFeComponent* c = w.comp(names[i].constData());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->Pins().Count(), 3);
    if (kCases[i].first) {
      EXPECT_EQ(c->Pins().GetItem(0)->PinNr(), QString::fromLatin1(kCases[i].pin));
    }
    EXPECT_EQ(c->HasKey(), kCases[i].first);
  }
  EXPECT_TRUE(m.FModTop);
  EXPECT_TRUE(w.dlg.Viewer()->Img()->ExtraText(1).isEmpty());
}

TEST(AdmWindow, ZoomSizeReadsEitherDecimalSeparator) {
  Window w(0, {true, false, true});
  QStringList answers = {QStringLiteral("3,5"), QStringLiteral("2.25"), QStringLiteral("wide")};
  const TextHandler old = setTextHandler([&](const TextRequest& r) -> std::optional<QString> {
    EXPECT_EQ(r.caption, QStringLiteral("Change double-click zoom size"));
    return answers.takeFirst();
  });
  ScriptedMessages msgs;
  w.a("mnuZoom")->trigger();
  EXPECT_EQ(w.dlg.ZoomSize(), 35000);
  w.a("mnuZoom")->trigger();
  EXPECT_EQ(w.dlg.ZoomSize(), 22500);
  w.a("mnuZoom")->trigger();
  EXPECT_EQ(w.dlg.ZoomSize(), 22500);
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral("wide is not a valid number")});
  setTextHandler(old);
}

namespace {

// The product's stored files as a server would hand them to the import.
class FilesServer final : public QuietServer {
public:
  QStringList asked;
  std::unique_ptr<QBuffer> GetProductContent(int32_t, const QString& name) override {
    asked.append(name);
    auto b = std::make_unique<QBuffer>();
    b->setData("R1,1,2,0\r\n");
    return b;
  }
  QString GetProductFileList(int32_t) override {
    return QStringLiteral("100077-cmt.gbr\r\nBoardSpecs.txt\r\nparts.csv\r\nMessageToCAM.txt\r\n");
  }
};

}  // namespace

TEST(AdmWindow, ImportsFromTheProductAndFromDisk) {
  FilesServer server;
  Window w(0, {true, false, true}, 1, 0, &server);
  int pnpCalls = 0;
  w.dlg.pnpImport = [&](QIODevice& str, TCompLayers& lays, TQelPoint, bool bottomOnly) {
    ++pnpCalls;
    EXPECT_EQ(str.readAll(), QByteArray("R1,1,2,0\r\n"));
    EXPECT_TRUE(bottomOnly);
    const int made = lays.ensure(true);
    TQelFeComponent& c = addComp(*lays.Bottom, {"R1", 1, 2});
    c.SetBot(true);
    return made;
  };
  ScriptedMessages msgs;
  msgs.answers = {mrFirstCommand};
  w.dlg.Import(2, true);
  ASSERT_EQ(msgs.requests.size(), 1u);
  EXPECT_EQ(msgs.requests[0].caption, QStringLiteral("Import Pick and Place data"));
  EXPECT_EQ(msgs.requests[0].text, QStringLiteral("Select a Pick and Place data file to import"));
  EXPECT_EQ(msgs.requests[0].buttons, QStringList{QStringLiteral("Embedded .csv file\r\nparts.csv")});
  EXPECT_EQ(server.asked, QStringList{QStringLiteral("parts.csv")});
  EXPECT_EQ(pnpCalls, 1);
  ASSERT_TRUE(w.dlg.Model().Layer(LayCompBot));
  EXPECT_EQ(w.dlg.Model().Layer(LayCompBot)->FeatureCount(), 1);
  EXPECT_FALSE(w.dlg.Model().fSources[1].Present());  // a file of the product is not copied back
  EXPECT_FALSE(w.a("btnPnPImpBot")->isEnabled());
  EXPECT_TRUE(w.dlg.Model().FModBot);

  // IPC-D-356 from disk: its copy is stored as N.ipc, and the test-point tools come on.
  QTemporaryDir dir;
  const QString ipc = dir.filePath(QStringLiteral("board test.ipc"));
  QFile f(ipc);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("C  test\r\nP  UNITS CUST 1\r\n"
          "317GND              R10   -1          A01X+010000Y+010000X0400Y0000R000\r\n999\r\n");
  f.close();
  const FileNameHandler oldFiles = setFileNameHandler([&](const FileNameRequest& r) {
    EXPECT_EQ(r.title, QStringLiteral("Import IPC-D-356 test point data"));
    return ipc;
  });
  w.dlg.Import(4, false);
  setFileNameHandler(oldFiles);
  EXPECT_EQ(w.dlg.Model().fSources[3].name, QStringLiteral("100077.ipc"));
  EXPECT_TRUE(w.dlg.Model().Layer(LayTestTop));
  EXPECT_TRUE(w.a("btn356Merge")->isEnabled());
  EXPECT_TRUE(w.dlg.Model().FMod356);
}

namespace {

// A product without stored files: what a save uploads is kept for the test to read.
class RecordingServer final : public AdmServer {
public:
  int posts = 0;
  QByteArray posted;
  std::unique_ptr<QBuffer> GetProductFile(int32_t) override { return nullptr; }
  bool PostProductFile(int32_t, QIODevice& s) override {
    ++posts;
    posted = s.readAll();
    return true;
  }
  int32_t UpdateProduct(const QString&) override { return 1; }
  QString GetProductNVPs(int32_t) override { return {}; }
  std::unique_ptr<QBuffer> GetProductContent(int32_t, const QString&) override {
    auto b = std::make_unique<QBuffer>();
    b->setData(
        "317GND              R10   -1          A01X+020000Y+010000X0400Y0000R000\r\n999\r\n");
    return b;
  }
  QString GetProductFileList(int32_t) override { return QStringLiteral("100077.ipc\r\n"); }
  int32_t GetProductId(const QString&) override { return 0; }
  int32_t GetProdReorderCount(int32_t) override { return 0; }
  QMap<QString, QByteArray> members() const {
    const ZipArchive zip(posted);
    QMap<QString, QByteArray> m;
    for (const QString& name : zip.Names()) m.insert(name, zip.Read(name));
    return m;
  }
};

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

}  // namespace

// Save asks before it stores components without a mounting style: No stores nothing and keeps
// the changes, Yes stores them; with every style given it asks nothing.
TEST(AdmWindow, SaveAsksAboutComponentsWithoutAMountingStyle) {
  RecordingServer server;
  Window w(0, {true, false, true}, 1, 0, &server);
  w.dlg.SetModified(0);
  w.dlg.UpdateButtons();
  ASSERT_TRUE(w.a("btnSave")->isEnabled());
  ScriptedMessages msgs;
  msgs.answers = {mrNo};
  w.a("btnSave")->trigger();
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral(
                            "The mounting style has not been specified for the following "
                            "components. Are you sure you want to save the product?\r\nR10, R11")});
  EXPECT_EQ(server.posts, 0);
  EXPECT_TRUE(w.dlg.Model().FModTop);
  EXPECT_TRUE(w.a("btnSave")->isEnabled());

  msgs.answers = {mrYes};
  w.a("btnSave")->trigger();
  EXPECT_EQ(server.posts, 1);
  EXPECT_TRUE(server.members().contains(QStringLiteral("100077-cmt.gbr")));
  EXPECT_FALSE(w.dlg.Model().AnyModified());
  EXPECT_FALSE(w.a("btnSave")->isEnabled());

  w.comp("R10")->SetMnt(QStringLiteral("SMD"));
  w.comp("R11")->SetMnt(QStringLiteral("TH"));
  w.dlg.SetModified(0);
  w.dlg.UpdateButtons();
  w.a("btnSave")->trigger();
  EXPECT_EQ(msgs.asked.size(), 2);
  EXPECT_EQ(server.posts, 2);
}

// Importing test points over existing ones asks first: No leaves the layers and opens no file.
TEST(AdmWindow, ReplacingTestPointsAsksFirst) {
  Window w(0, {true, false, true});
  TQelFeature* old = &addPad(shownLayer(*w.dlg.Model().Step(), LayTestTop), 5, 5, 0.3, "R10", "1");
  w.dlg.UpdateButtons();
  QTemporaryDir dir;
  const QString ipc = writeFile(
      dir, QStringLiteral("board.ipc"),
      "C  test\r\nP  UNITS CUST 1\r\n"
      "317GND              R11   -1          A01X+020000Y+010000X0400Y0000R000\r\n999\r\n");
  int opened = 0;
  const FileNameHandler oldFiles = setFileNameHandler([&](const FileNameRequest&) {
    ++opened;
    return ipc;
  });
  ScriptedMessages msgs;
  msgs.answers = {mrNo};
  w.a("btn356Import")->trigger();
  EXPECT_EQ(msgs.asked, QStringList{QStringLiteral(
                            "This operation will delete the existing test point layer(s).\r\n"
                            "Are you sure you wish to continue?")});
  EXPECT_EQ(opened, 0);
  TQelLayerItem* tps = w.dlg.Model().Layer(LayTestTop);
  ASSERT_TRUE(tps);
  EXPECT_EQ(tps->FSets.GetItem(0)->FFeatures.GetItem(0), old);
  EXPECT_FALSE(w.dlg.Model().FMod356);

  msgs.answers = {mrYes};
  w.a("btn356Import")->trigger();
  setFileNameHandler(oldFiles);
  EXPECT_EQ(opened, 1);
  tps = w.dlg.Model().Layer(LayTestTop);
  ASSERT_TRUE(tps);
  ASSERT_EQ(tps->FeatureCount(), 1);
  EXPECT_EQ(tps->FSets.GetItem(0)->FFeatures.GetItem(0)->Location(), mmPt(20, 10));
  EXPECT_TRUE(w.dlg.Model().FMod356);
}

// A test-point file that holds no test point still takes the old layers away, as the user agreed;
// the viewer's layer list and the test-point buttons follow, so no row of the list is left with a
// layer that is gone.
TEST(AdmWindow, ATestPointFileWithoutTestPointsLeavesNoLayerBehindInTheList) {
  Window w(0, {true, false, true});
  addPad(shownLayer(*w.dlg.Model().Step(), LayTestTop), 5, 5, 0.3, "R10", "1");
  w.dlg.Viewer()->PopulateLayerList();
  w.dlg.UpdateButtons();
  ASSERT_TRUE(w.a("btn356Merge")->isEnabled());
  QTemporaryDir dir;
  const QString ipc = writeFile(dir, QStringLiteral("empty.ipc"), "C  no test points\r\n999\r\n");
  const FileNameHandler oldFiles = setFileNameHandler([&](const FileNameRequest&) { return ipc; });
  ScriptedMessages msgs;
  msgs.answers = {mrYes};
  w.a("btn356Import")->trigger();
  setFileNameHandler(oldFiles);

  EXPECT_FALSE(w.dlg.Model().Layer(LayTestTop));
  EXPECT_FALSE(w.a("btn356Merge")->isEnabled());
  EXPECT_FALSE(w.a("btn356Align")->isEnabled());
  const TQelStepItem& step = *w.dlg.Model().Step();
  const QListWidget* list = w.dlg.Viewer()->SideBar()->LayerList();
  ASSERT_GT(list->count(), 0);
  for (int i = 0; i < list->count(); ++i) {
    const auto* layer =
        reinterpret_cast<const TQelLayerItem*>(list->item(i)->data(Qt::UserRole).value<quintptr>());
    bool inStep = layer == nullptr;
    for (qsizetype k = 0; k < step.FLayers.Count() && !inStep; ++k)
      inStep = step.FLayers.GetItem(k) == layer;
    EXPECT_TRUE(inStep) << qPrintable(list->item(i)->text());
  }
}

// Files imported from disk are kept by the window and stored with the product under their own
// names (test points under the product's number); a part the BOM names and the placements lack
// is asked about and not stored as placed. "Clear" drops the placement and BOM copies, not the
// test points'; an import of the product's own file drops the copy of its kind.
TEST(AdmWindow, DiskImportsAreStoredWithTheProduct) {
  RecordingServer server;
  Window w(0, {true, false, true}, 1, 0, &server);
  QTemporaryDir dir;
  const QByteArray topBytes = "R20,15,12,0\r\n", botBytes = "C20,16,14,90\r\n",
                   bomBytes = "C9;CC-100N\r\nR10;RC-10K\r\n";
  const QByteArray ipcBytes =
      "C  test\r\nP  UNITS CUST 1\r\n"
      "317GND              R10   -1          A01X+010000Y+010000X0400Y0000R000\r\n999\r\n";
  QStringList files = {writeFile(dir, QStringLiteral("pnp top.csv"), topBytes),
                       writeFile(dir, QStringLiteral("pnp bottom.csv"), botBytes),
                       writeFile(dir, QStringLiteral("board test.ipc"), ipcBytes)};
  const QString bomPath = writeFile(dir, QStringLiteral("bom list.csv"), bomBytes);
  const FileNameHandler oldFiles =
      setFileNameHandler([&](const FileNameRequest&) { return files.takeFirst(); });
  w.dlg.pnpImport = [&](QIODevice&, TCompLayers& lays, TQelPoint, bool bottomOnly) {
    const int made = lays.ensure(bottomOnly);
    addComp(bottomOnly ? *lays.Bottom : *lays.Top, {bottomOnly ? "C20" : "R20", 15, 12})
        .SetMnt(QStringLiteral("SMD"));
    return made;
  };
  w.dlg.bomImport = [&](QIODevice* str, TCompLayers& lays, TQelPoint sw, QString& fn) {
    EXPECT_EQ(str, nullptr);  // the BOM dialog opens its file itself
    BomImport bom;
    bom.Parsed = {QStringList(15), QStringList(15), QStringList(15)};
    bom.Parsed[1][1] = QStringLiteral("C9"), bom.Parsed[1][2] = QStringLiteral("CC-100N"),
    bom.Parsed[1][7] = QStringLiteral("SMD");
    bom.ApplyBom(lays, sw);
    fn = bomPath;
    return 0;
  };
  ScriptedMessages msgs;
  w.dlg.Import(1, false);
  w.dlg.Import(2, false);
  w.dlg.Import(3, false);
  w.dlg.Import(4, false);
  const AssemblyDataManager& m = w.dlg.Model();
  // clang-format off
  const struct { const char* name; QByteArray bytes; } kCopies[] = {
    {"pnp top.csv", topBytes}, {"pnp bottom.csv", botBytes}, {"bom list.csv", bomBytes}, {"100077.ipc", ipcBytes},
  };
  // clang-format on
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(kCopies[k].name);
    EXPECT_EQ(m.fSources[k].name, QString::fromLatin1(kCopies[k].name));
    EXPECT_EQ(m.fSources[k].bytes, kCopies[k].bytes);
  }
  EXPECT_EQ(m.UnplacedDesignators(), QStringList{QStringLiteral("C9")});

  msgs.asked.clear();
  w.comp("R10")->SetMnt(QStringLiteral("SMD"));
  w.comp("R11")->SetMnt(QStringLiteral("SMD"));
  w.a("btnSave")->trigger();
  ASSERT_EQ(msgs.asked.size(), 1) << msgs.asked.join(u'|').toStdString();
  EXPECT_TRUE(msgs.asked[0].contains(QStringLiteral("stand left of the board:\r\nC9\r\n")));
  ASSERT_EQ(server.posts, 1);
  const QMap<QString, QByteArray> stored = server.members();
  for (const auto& c : kCopies)
    EXPECT_EQ(stored.value(QString::fromLatin1(c.name)), c.bytes) << c.name;
  const QByteArray top = stored.value(QStringLiteral("100077-cmt.gbr"));
  EXPECT_TRUE(top.contains("%TO.C,R20*%"));
  EXPECT_FALSE(top.contains("C9"));
  for (const SourceCopy& s : m.fSources) EXPECT_FALSE(s.Present());
  EXPECT_TRUE(m.FModTop);  // C9 is still to be placed and saved

  files = {writeFile(dir, QStringLiteral("pnp again.csv"), topBytes),
           writeFile(dir, QStringLiteral("board test.ipc"), ipcBytes)};
  w.dlg.Import(1, false);
  w.dlg.Import(4, false);
  ASSERT_TRUE(m.fSources[0].Present());
  ASSERT_TRUE(m.fSources[3].Present());
  const qsizetype placed = m.Layer(LayCompTop)->FeatureCount();
  ASSERT_GT(placed, 0);
  msgs.asked.clear();
  msgs.answers = {mrNo};
  w.a("btnClear")->trigger();
  ASSERT_EQ(msgs.asked.size(), 1);
  EXPECT_EQ(msgs.asked[0],
            QStringLiteral("This will delete all components from both sides of the PCB.\r\n"
                           "This operation can not be undone.\r\n"
                           "Are you sure you wish to delete all components?"));
  EXPECT_EQ(m.Layer(LayCompTop)->FeatureCount(), placed);
  EXPECT_TRUE(m.fSources[0].Present());
  msgs.answers = {mrYes};
  w.a("btnClear")->trigger();
  EXPECT_EQ(m.Layer(LayCompTop)->FeatureCount(), 0);
  EXPECT_FALSE(m.fSources[0].Present());
  EXPECT_TRUE(m.fSources[3].Present());
  msgs.answers = {mrYes, mrFirstCommand};  // replace the test points with the product's own file
  w.dlg.Import(4, true);
  EXPECT_FALSE(m.fSources[3].Present());
  setFileNameHandler(oldFiles);
}

// "Highlight instance" zooms to a square of the zoom size round the focused instance and rings it;
// "Highlight all instances" zooms to the part's instances, 2 mm beyond them, and rings each one.
TEST(AdmWindow, HighlightZoomsToTheInstancesAndRingsThem) {
  Window w(0, {true, false, true});
  const CompList& list = w.dlg.Comps()->List();
  TQelViewer* v = w.dlg.Viewer()->Viewer();
  const auto focus = [&](const QString& des, CompRowKind kind) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Row(i).kind == CompRowKind::Instance && list.Row(i).comp &&
          list.Row(i).comp->Des() == des) {
        w.dlg.Comps()->Focus(kind == CompRowKind::Instance ? i : list.Row(i).parent);
        return;
      }
    FAIL() << des.toStdString();
  };
  // The rings drawn over the picture: what a fresh draw of the same view takes away.
  const auto rings = [&] {
    const QImage marked = v->Picture().copy();
    v->DrawStepItem(true);
    return viewertest::changedPixels(marked, v->Picture());
  };

  focus(QStringLiteral("R11"), CompRowKind::Instance);
  w.button(QStringLiteral("Highlight instance"))->click();
  EXPECT_EQ(v->ZoomBox(), TQelBox::CreateCentered(w.dlg.ZoomSize() * 1000, mmPt(20, 10)));
  const QPoint at = w.screen(mmPt(20, 10));
  QRect drawn = rings();
  EXPECT_NEAR(drawn.center().x(), at.x(), 1);
  EXPECT_NEAR(drawn.center().y(), at.y(), 1);
  EXPECT_NEAR(drawn.width(), 51, 2) << "the outer ring is 25 pixels round the instance";

  focus(QStringLiteral("R10"), CompRowKind::Component);
  w.button(QStringLiteral("Highlight all instances"))->click();
  EXPECT_EQ(v->ZoomBox(), TQelBox(mm(8), mm(8), mm(22), mm(12)));
  drawn = rings();
  EXPECT_NEAR(drawn.left(), w.screen(mmPt(10, 10)).x() - 25, 1);
  EXPECT_NEAR(drawn.right(), w.screen(mmPt(20, 10)).x() + 25, 1);

  // An instance of the same part on the bottom: from its row the bottom side's instances are shown,
  // not those of the side the part was first met on.
  addComp(shownLayer(*w.dlg.Model().Step(), LayCompBot),
          {"R12", 25, 15, 0, "10k", "0603", "RC-10K"});
  w.dlg.RefreshComponents();
  focus(QStringLiteral("R12"), CompRowKind::Instance);
  ASSERT_EQ(list.Row(list.Row(list.Focused()).parent).children.size(), 3u);
  w.button(QStringLiteral("Highlight all instances"))->click();
  EXPECT_EQ(v->ZoomBox(), TQelBox(mm(23), mm(13), mm(27), mm(17)));
  drawn = rings();
  EXPECT_NEAR(drawn.center().x(), w.screen(mmPt(25, 15)).x(), 1);
  EXPECT_NEAR(drawn.width(), 51, 2) << "only the bottom instance is ringed";
}

// Opened as the program opens it: the product read (an assembly's own layers join the board after
// the viewer has shown it) and the window readied before it shows, on a screen of 1280 x 800, then
// made smaller. The whole board lies inside the viewer and fills it in one direction; on the
// screen the viewer has a third of the width at least.
TEST(AdmWindow, TheBoardFitsItsViewerOnceTheWindowHasItsSize) {
  TtrnProduct prod{QStringLiteral("ProductTypeID=1\r\nProductNumber=100077")};
  TdlgADM dlg(nullptr);
  dlg.rightsForTesting = TdlgADM::Rights{true, false, true};
  dlg.boardLoader = [](const TtrnProduct&) { return smallBoard(); };
  dlg.SetProd(&prod);
  dlg.SetShare(0);
  // A pad beyond the outline joins after the viewer read the board: the view is the board's.
  addPad(shownLayer(*dlg.Model().Step(), LayCopperTop), 60, 20, 0.4);
  dlg.resize(1280, 800);
  dlg.FormShow();
  dlg.show();
  for (const QSize size : {QSize(1280, 800), QSize(1000, 720)}) {
    SCOPED_TRACE(size.width());
    dlg.resize(size);
    QTest::qWait(20);
    TQelViewer* v = dlg.Viewer()->Viewer();
    const QRect image(QPoint(0, 0), v->Picture().size());
    const QRect board =
        QRect(v->StepToScreenCoordinates(mmPt(0, 0)), v->StepToScreenCoordinates(mmPt(30, 20)))
            .normalized();
    EXPECT_TRUE(image.contains(board)) << "the board is drawn beyond its viewer";
    EXPECT_TRUE(board.width() >= image.width() * 9 / 10 ||
                board.height() >= image.height() * 9 / 10);
    // The component list and the editor beside it leave the board a usable share of the screen.
    if (size.width() == 1280) {
      EXPECT_GE(image.width(), size.width() / 3);
    }
  }
}

// Every command of the tool bars has its button on the screen at 1280 x 800 and at the window's
// least size, none hidden behind a bar's overflow mark; the warning of a locked product stands
// whole beside them.
TEST(AdmWindow, EveryToolBarCommandIsOnTheScreen) {
  for (const bool office : {false, true}) {
    SCOPED_TRACE(office ? "with the office bar" : "without the office bar");
    Window w(13, {true, office, true});
    ASSERT_TRUE(w.dlg.noSaveLabel()->isVisible());
    for (const QSize size : {QSize(1280, 800), QSize(1000, 720)}) {
      SCOPED_TRACE(size.width());
      w.dlg.resize(size);
      QTest::qWait(20);
      const QRect window = w.dlg.rect();
      int shown = 0;
      for (QToolBar* bar : w.dlg.findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_FALSE(more && more->isVisible())
            << bar->objectName().toStdString() << " hides buttons";
        for (QAction* a : bar->actions()) {
          if (!a->isVisible()) continue;
          QWidget* button = bar->widgetForAction(a);
          ASSERT_TRUE(button) << a->objectName().toStdString();
          EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString();
          EXPECT_TRUE(window.contains(QRect(button->mapTo(&w.dlg, QPoint(0, 0)), button->size())))
              << a->objectName().toStdString();
          ++shown;
        }
      }
      EXPECT_GE(shown, 30);
      const QLabel* note = w.dlg.noSaveLabel();
      EXPECT_TRUE(window.contains(QRect(note->mapTo(&w.dlg, QPoint(0, 0)), note->size())));
      EXPECT_GE(note->width(), note->sizeHint().width());
    }
  }
}

namespace {

// Focuses the row captioned focus and selects the rows captioned in rows, then opens the popup.
void selectRows(Window& w, const QString& focus, const QStringList& rows) {
  w.focusRow(focus);
  QTreeWidget* tree = w.dlg.Comps()->tree();
  tree->clearSelection();
  for (const QString& r : rows)
    for (QTreeWidgetItem* item : tree->findItems(r, Qt::MatchExactly | Qt::MatchRecursive, 0)) item->setSelected(true);
  w.dlg.PopupOpening();
}

QCheckBox* padsBox(Window& w) {
  for (QCheckBox* b : w.dlg.findChildren<QCheckBox*>())
    if (b->text() == QStringLiteral("Highlight instance pads")) return b;
  return nullptr;
}

}  // namespace

// The BOM and Place approval items show what they will do, in caption and picture, and the remove
// form takes the approval away again.
TEST(AdmWindow, ApprovalItemsTurnIntoTheirRemoveForm) {
  Window w(0, {true, false, true});
  TQelFeComponent *r10 = w.comp("R10"), *r11 = w.comp("R11");
  const auto image = [&](const char* n) { return w.a(n)->property("imageIndex").toInt(); };
  // clang-format off
  const struct { const char* item; const char* focus; const char* caption; int img; bool after; } kSteps[] = {
    {"mnuApproveBOM",   "RC-10K", "Mark BOM status as approved",   17, true},
    {"mnuApproveBOM",   "RC-10K", "Remove BOM approval",           22, false},
    {"mnuApprovePlace", "R10",    "Mark Place status as approved", 18, true},
    {"mnuApprovePlace", "R10",    "Remove Place approval",         23, false},
  };
  // clang-format on
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.caption);
    const QString focus = QString::fromLatin1(s.focus);
    selectRows(w, focus, {focus});
    EXPECT_EQ(w.a(s.item)->text(), QString::fromLatin1(s.caption));
    EXPECT_EQ(image(s.item), s.img);
    EXPECT_FALSE(w.a(s.item)->icon().isNull());
    ASSERT_TRUE(w.a(s.item)->isEnabled());
    w.a(s.item)->trigger();
    r10 = w.comp("R10"), r11 = w.comp("R11");
    if (QByteArray(s.item) == "mnuApproveBOM") {
      EXPECT_EQ(r10->OkBom(), s.after);
      EXPECT_EQ(r11->OkBom(), s.after);
    } else {
      EXPECT_EQ(r10->OkPnp(), s.after);
      EXPECT_FALSE(r11->OkPnp());
    }
  }
}

// The zoom item names the area a double click shows: the zoom size across the shorter side of the
// viewer, stretched by its aspect across the longer one.
TEST(AdmWindow, ZoomItemNamesTheAreaShown) {
  Window w(0, {true, false, true});
  const QRegularExpression re(QStringLiteral("^Change double-click zoom size \\(from ([0-9.]+)x([0-9.]+) cm\\)$"));
  bool narrowSeen = false, wideSeen = false;
  for (const QSize size : {QSize(1400, 900), QSize(2400, 600)}) {
    w.dlg.resize(size);
    QApplication::processEvents();
    const QSize view = w.dlg.Viewer()->Viewer()->GetViewSize();
    const bool narrow = view.width() < view.height();
    (narrow ? narrowSeen : wideSeen) = true;
    selectRows(w, QStringLiteral("R10"), {QStringLiteral("R10")});
    const QRegularExpressionMatch m = re.match(w.a("mnuZoom")->text());
    ASSERT_TRUE(m.hasMatch()) << w.a("mnuZoom")->text().toStdString();
    // The zoom size across the shorter side.
    const double z = w.dlg.ZoomSize() / 10000.0;
    EXPECT_NEAR(m.captured(narrow ? 1 : 2).toDouble(), z, 0.006);
    const double longer = z * std::max(view.width(), view.height()) / std::min(view.width(), view.height());
    EXPECT_NEAR(m.captured(narrow ? 2 : 1).toDouble(), longer, 0.006);
  }
  EXPECT_TRUE(narrowSeen && wideSeen);
}

// Key pins and outlines: one question whose words follow the rows chosen, and the deletion reaches
// exactly the components that question named.
TEST(AdmWindow, KeyPinAndOutlineQuestionsNameTheComponents) {
  const QString tail = QStringLiteral("\r\nThis operation can not be undone.");
  // clang-format off
  const struct { const char* name; const char* item; const char* focus; QStringList rows; int answer; const char* question; bool r10, r11; } kCases[] = {
    {"PartRow",     "mnuDelPins", "RC-10K", {"RC-10K"},     mrYes, "Are you sure you wish to delete the key pin from 2 components?",  true,  true},
    {"InstanceRow", "mnuDelOut",  "R10",    {"R10"},        mrYes, "Are you sure you wish to delete outlines from the selected component?", true, false},
    {"TwoRows",     "mnuDelOut",  "R10",    {"R10", "R11"}, mrYes, "Are you sure you wish to delete outlines from all selected components?", true, true},
    {"TwoRowsNo",   "mnuDelPins", "R10",    {"R10", "R11"}, mrNo,  "Are you sure you wish to delete the key pin from all selected components?", false, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Window w(0, {true, false, true});
    const bool pins = QByteArray(c.item) == "mnuDelPins";
    for (const char* des : {"R10", "R11"}) {
      TQelFeComponent* x = w.comp(des);
      for (int i = 0; i < 2; ++i) x->Pins().Add(std::make_unique<TQelFePadItem>(mmPt(i, 0), nullptr));
      x->SetHasKey(true);
      x->SetOutline(QStringLiteral("Body"), TQelPolygon::CreateRectangle(TQelBox(mm(-1), mm(-1), mm(1), mm(1))));
    }
    selectRows(w, QString::fromLatin1(c.focus), c.rows);
    ScriptedMessages msgs;
    msgs.answers = {c.answer};
    w.a(c.item)->trigger();
    EXPECT_EQ(msgs.asked, QStringList{QString::fromLatin1(c.question) + tail});
    for (const auto& [des, hit] : {std::pair{"R10", c.r10}, std::pair{"R11", c.r11}}) {
      TQelFeComponent* x = w.comp(des);
      EXPECT_EQ(pins ? !x->HasKey() : !x->HasOutline(), hit) << des;
      EXPECT_TRUE(pins ? x->HasOutline() : x->HasKey()) << des;
    }
    EXPECT_EQ(w.dlg.Model().FModTop, c.r10);
  }
}

// The buttons beside the list follow the focused row; the pad box needs the test points of the
// component's own side.
TEST(AdmWindow, FocusEnablesTheHighlightButtons) {
  Window w(0, {true, false, true});
  addComp(shownLayer(*w.dlg.Model().Step(), LayCompBot), {"R20", 15, 15, 0, "1k", "0603", "RC-1K"});
  w.dlg.RefreshComponents();
  QPushButton* zoom = w.button(QStringLiteral("Highlight instance"));
  QPushButton* zoomAll = w.button(QStringLiteral("Highlight all instances"));
  ASSERT_TRUE(zoom && zoomAll && padsBox(w));
  ASSERT_TRUE(w.focusRow(QStringLiteral("Resistor")));  // a class row: no component
  EXPECT_FALSE(zoom->isEnabled() || zoomAll->isEnabled() || padsBox(w)->isEnabled());
  EXPECT_TRUE(w.a("btnOctopart")->isEnabled());
  ASSERT_TRUE(w.focusRow(QStringLiteral("R10")));
  EXPECT_TRUE(zoom->isEnabled() && zoomAll->isEnabled());
  EXPECT_FALSE(padsBox(w)->isEnabled());  // no test points yet
  shownLayer(*w.dlg.Model().Step(), LayTestTop);
  ASSERT_TRUE(w.focusRow(QStringLiteral("R11")));
  EXPECT_TRUE(padsBox(w)->isEnabled());
  ASSERT_TRUE(w.focusRow(QStringLiteral("R20")));  // bottom: its side has no test points
  EXPECT_TRUE(zoom->isEnabled());
  EXPECT_FALSE(padsBox(w)->isEnabled());
}

// With the pad box ticked, "Highlight instance" fills the test-point pads of that designator (any
// case) and no other pad.
TEST(AdmWindow, HighlightFillsThePadsOfTheDesignator) {
  Window w(0, {true, false, true});
  TQelLayerItem& tp = shownLayer(*w.dlg.Model().Step(), LayTestTop);
  addPad(tp, 10.5, 10, 0.4, "r10", "1");
  addPad(tp, 14, 12, 0.4, "R11", "1");
  TQelViewer* v = w.dlg.Viewer()->Viewer();
  QPushButton* zoom = w.button(QStringLiteral("Highlight instance"));
  ASSERT_TRUE(w.focusRow(QStringLiteral("R10")));
  ASSERT_TRUE(zoom && padsBox(w)->isEnabled());
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked ? "ticked" : "not ticked");
    padsBox(w)->setChecked(ticked);
    zoom->click();
    const QImage marked = v->Picture().copy();
    v->DrawStepItem(true);
    const QImage plain = v->Picture();
    const QPoint own = w.screen(mmPt(10.5, 10)), other = w.screen(mmPt(14, 12));
    EXPECT_EQ(marked.pixel(own) != plain.pixel(own), ticked);
    EXPECT_EQ(marked.pixel(other), plain.pixel(other));
  }
}

// The entry into editing decides what the editor's OK later copies: the mode by the focused row's
// kind, and for mounting style, height and solder the part (or the class's first instance) shown.
// Cancel leaves editing with the viewing mode of the focused row (a class row shows no component).
TEST(AdmWindow, EditingStartsByTheFocusedRowAndCancelReturnsToViewing) {
  // clang-format off
  const struct { const char* name; const char* focus; QStringList rows; const char* command; int mode; const char* shown; int cancelMode; } kCases[] = {
    {"EditPart",       "RC-10K",   {"RC-10K"},           "ctrlE",       1, "R10",   0},
    {"EditInstance",   "R11",      {"R11"},              "mnuCompEdit", 3, "R11",   2},
    {"EditClass",      "Resistor", {"Resistor"},         "ctrlE",       0, nullptr, -1},
    {"MountInstance",  "R11",      {"R10", "R11"},       "mnuMount",    4, "R10",   2},
    {"HeightPart",     "RC-10K",   {"RC-10K", "R11"},    "mnuHeight",   5, "R10",   0},
    {"SolderClass",    "Resistor", {"Resistor", "R11"},  "mnuSldr",     6, "R10",   0},
    {"MountNoFocus",   "",         {"R10", "R11"},       "mnuMount",    0, nullptr, -1},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Window w(0, {true, false, true});
    selectRows(w, QString::fromLatin1(c.focus), c.rows);
    if (!*c.focus) {
      w.dlg.Comps()->Focus(QString(), false);
      w.dlg.PopupOpening();
    }
    if (QByteArray(c.command) == "ctrlE") {
      QTest::keyClick(&w.dlg, Qt::Key_E, Qt::ControlModifier);
    } else {
      ASSERT_TRUE(w.a(c.command)->isEnabled());
      w.a(c.command)->trigger();
    }
    EXPECT_EQ(w.dlg.Editor()->Mode(), c.mode);
    EXPECT_EQ(w.dlg.Editor()->Comp(), c.shown ? w.comp(c.shown) : nullptr);
    EXPECT_EQ(w.dlg.Editing(), c.cancelMode >= 0);
    if (c.cancelMode < 0) continue;
    w.dlg.Editor()->Cancel();
    EXPECT_EQ(w.dlg.Editor()->Mode(), c.cancelMode);
    EXPECT_FALSE(w.dlg.Editing());
  }
}

// Each class item of the popup gives every instance of the part it reaches that class's style.
TEST(AdmWindow, ClassItemsSetTheirStyle) {
  // clang-format off
  const std::pair<const char*, int> kClasses[] = {
      {"Battery", 16}, {"Capacitor", 2}, {"Connector", 3}, {"Crystal", 13}, {"Diode", 4}, {"Fiducial mark", 5},
      {"Fuse", 14}, {"Inductor", 6}, {"Integrated circuit", 7}, {"Mechanical", 8}, {"Power supply", 17},
      {"Relay", 9}, {"Resistor", 10}, {"Switch", 11}, {"Test point", 15}, {"Transistor", 12}, {"Other", 1}};
  // clang-format on
  Window w(0, {true, false, true});
  ASSERT_TRUE(w.a("mnuClass") && w.a("mnuClass")->menu());
  const QList<QAction*> items = w.a("mnuClass")->menu()->actions();
  ASSERT_EQ(items.size(), qsizetype(std::size(kClasses)));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const auto& [caption, style] = kClasses[i];
    SCOPED_TRACE(caption);
    EXPECT_EQ(items.at(i)->text(), QString::fromLatin1(caption));
    selectRows(w, QStringLiteral("R11"), {QStringLiteral("R11")});
    ASSERT_TRUE(w.a("mnuClass")->isEnabled());
    items.at(i)->trigger();
    EXPECT_EQ(int(w.comp("R10")->Style()), style);
    EXPECT_EQ(int(w.comp("R11")->Style()), style);
  }
}

// OK on an instance's own data marks only that instance's side as changed, so that side is saved,
// and shows that side.
TEST(AdmWindow, InstanceEditMarksAndShowsItsSide) {
  Window w(0, {true, false, true});
  AssemblyDataManager& m = w.dlg.Model();
  TQelLayerItem& bot = shownLayer(*m.Step(), LayCompBot);
  TQelFeComponent& r20 = addComp(bot, {"R20", 15, 15, 0, "1k", "0603", "RC-1K"});
  w.dlg.RefreshComponents();
  m.SetLayerShown(LayCompTop, true);  // both sides on view
  ASSERT_TRUE(m.LayerShown(LayCompBot));
  m.FModTop = m.FModBot = false;
  ASSERT_TRUE(w.focusRow(QStringLiteral("R20")));
  QTest::keyClick(&w.dlg, Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(w.dlg.Editor()->Mode(), 3);
  w.dlg.Editor()->rotationSpin()->setValue(90);
  w.dlg.Editor()->OK();
  EXPECT_FALSE(w.dlg.Editing());
  EXPECT_DOUBLE_EQ(r20.Rot(), 90);
  EXPECT_TRUE(m.FModBot);
  EXPECT_FALSE(m.FModTop);
  EXPECT_TRUE(m.LayerShown(LayCompBot));
  EXPECT_FALSE(m.LayerShown(LayCompTop));
}

// The list is disabled while editing: a command that would start editing anew leaves the edit in
// progress alone.
TEST(AdmWindow, EditingIsNotRestartedWhileItRuns) {
  Window w(0, {true, false, true});
  selectRows(w, QStringLiteral("R11"), {QStringLiteral("R10"), QStringLiteral("R11")});
  w.a("mnuMount")->trigger();
  ASSERT_TRUE(w.dlg.Editing());
  ASSERT_TRUE(w.a("mnuHeight")->isEnabled());
  w.a("mnuHeight")->trigger();
  EXPECT_EQ(w.dlg.Editor()->Mode(), 4);
  EXPECT_TRUE(w.dlg.Editing());
}

// Alt+A toggles the focused instance's alert and, as the menu item does, releases a pressed tool.
TEST(AdmWindow, AlertKeyReleasesTheTools) {
  Window w(0, {true, false, true});
  selectRows(w, QStringLiteral("R11"), {QStringLiteral("R11")});
  w.a("btnPnPAdd")->trigger();
  ASSERT_EQ(w.dlg.CurrentTool(), toolAdd);
  w.dlg.setFocus();
  QTest::keyClick(&w.dlg, Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(w.comp("R11")->Alert());
  EXPECT_FALSE(w.comp("R10")->Alert());
  EXPECT_EQ(w.dlg.CurrentTool(), 0);
}

// The BOM page's search colours the cells holding the text, letter case ignored, once typing has
// paused; the colours follow the report shown and go when the text is cleared.
TEST(AdmWindow, BomSearchColoursTheCellsHoldingTheText) {
  Window w(0, {true, false, true});
  auto* search = w.dlg.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
  ASSERT_NE(search, nullptr);
  const QColor hit = w.dlg.palette().color(QPalette::Highlight).lighter(170);
  const auto coloured = [&] {
    QStringList cells;
    const QTableWidget* grid = w.dlg.bomGrid();
    for (int r = 0; r < grid->rowCount(); ++r)
      for (int c = 0; c < grid->columnCount(); ++c)
        if (const QTableWidgetItem* it = grid->item(r, c);
            it && it->background().style() != Qt::NoBrush) {
          EXPECT_EQ(it->background().color(), hit) << it->text().toStdString();
          cells << it->text();
        }
    return cells;
  };
  w.a("btnBomComp")->trigger();
  search->setText(QStringLiteral("r11"));
  EXPECT_TRUE(coloured().isEmpty());  // not before the pause
  w.dlg.flushSearchTimer();
  EXPECT_EQ(coloured(), QStringList{QStringLiteral("R10 R11")});
  w.a("btnBomPlace")->trigger();
  EXPECT_EQ(coloured(), QStringList{QStringLiteral("R11")});
  search->setText(QStringLiteral("  "));
  w.dlg.flushSearchTimer();
  EXPECT_TRUE(coloured().isEmpty());
  search->setText(QStringLiteral("rc-10k"));
  w.dlg.flushSearchTimer();
  EXPECT_EQ(coloured(), (QStringList{QStringLiteral("RC-10K"), QStringLiteral("RC-10K")}));
  w.button(QStringLiteral("Clear"))->click();
  EXPECT_TRUE(search->text().isEmpty());
  EXPECT_TRUE(coloured().isEmpty());
}

// Double-clicking a report row edits the list row of its ID: the part for the component report,
// the instance for the placement report (R10's ID heads both rows).
TEST(AdmWindow, DoubleClickingAReportRowEditsItsComponent) {
  const struct {
    const char* report;
    const char* cell;
    const char* focused;
    int mode;
  } kCases[] = {{"btnBomComp", "RC-10K", "RC-10K", 1}, {"btnBomPlace", "R10", "R10", 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.report);
    Window w(0, {true, false, true});
    w.focusRow(QStringLiteral("R11"));
    w.a(c.report)->trigger();
    const QTableWidget* grid = w.dlg.bomGrid();
    int row = -1;
    for (int r = 0; r < grid->rowCount() && row < 0; ++r)
      for (int k = 1; k < grid->columnCount(); ++k)
        if (grid->item(r, k) && grid->item(r, k)->text() == QLatin1String(c.cell)) row = r;
    ASSERT_GE(row, 0);
    emit w.dlg.bomGrid()->cellDoubleClicked(row, 1);
    const CompList& list = w.dlg.Comps()->List();
    ASSERT_GE(list.Focused(), 0);
    EXPECT_EQ(list.Row(list.Focused()).caption, QString::fromLatin1(c.focused));
    EXPECT_TRUE(w.dlg.Editing());
    EXPECT_EQ(w.dlg.Editor()->Mode(), c.mode);
    EXPECT_EQ(w.dlg.Editor()->Comp(), w.comp("R10"));
  }
}

// Ctrl+Z zooms as a double-click on the list row does; while editing, Ctrl+D runs the editor's
// search and Ctrl+S its OK, from the field being typed in.
TEST(AdmWindow, KeysOfTheListAndOfTheEditor) {
  Window w(0, {true, false, true});
  TQelViewer* v = w.dlg.Viewer()->Viewer();
  ASSERT_TRUE(w.focusRow(QStringLiteral("R11")));
  QTest::keyClick(&w.dlg, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(v->ZoomBox(), TQelBox::CreateCentered(w.dlg.ZoomSize() * 1000, mmPt(20, 10)));
  ASSERT_TRUE(w.focusRow(QStringLiteral("RC-10K")));
  QTest::keyClick(&w.dlg, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(v->ZoomBox(), TQelBox(mm(8), mm(8), mm(22), mm(12)));
  EXPECT_FALSE(w.dlg.Editing());

  int searched = 0;
  w.dlg.Editor()->SearchRunner = [&](TSearchCompRec&, TOctopartMode, int32_t) {
    ++searched;
    return mrCancel;
  };
  QTest::keyClick(&w.dlg, Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(w.dlg.Editing());
  QLineEdit* mpn = w.dlg.Editor()->mpnEdit();
  mpn->setFocus();
  mpn->setText(QStringLiteral("RC-NEW"));
  QTest::keyClick(mpn, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(searched, 1);
  EXPECT_TRUE(w.dlg.Editing());
  EXPECT_EQ(w.comp("R10")->ManufPN(), QStringLiteral("RC-10K"));
  QTest::keyClick(mpn, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(w.dlg.Editing());
  EXPECT_EQ(w.comp("R10")->ManufPN(), QStringLiteral("RC-NEW"));
  EXPECT_TRUE(w.a("btnSave")->isEnabled());
}
