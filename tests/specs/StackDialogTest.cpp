#include "ScopedUserFormat.h"
#include "platform/ScriptedMessages.h"
#include "product/trnStdBuildups.h"
#include "widgets/HtmlGridDelegate.h"
#include "specs/dlgSelectStackup.h"
#include "specs/fraStackCustom.h"
#include "specs/fraStackSelector.h"
#include "specs/fraStackViewer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

QStringList tabs(const TfraStackSelector& s) {
  QStringList t;
  for (int i = 0; i < s.tab->count(); ++i) t << s.tab->tabText(i);
  return t;
}

QString tableText(const TfraStackSelector& s) {
  QString all;
  for (int i = 0; i < s.elt->topLevelItemCount(); ++i)
    for (int c = 0; c < s.elt->columnCount(); ++c) all += s.elt->topLevelItem(i)->text(c) + u'|';
  return all;
}

// Runs the dialog: shows it, lets the test act, and closes it as the test says.
struct DialogRun {
  explicit DialogRun(std::function<int(TdlgSelectStackup&)> fn) { previous = TdlgSelectStackup::SetRunnerForTesting(std::move(fn)); }
  ~DialogRun() { TdlgSelectStackup::SetRunnerForTesting(std::move(previous)); }
  TdlgSelectStackup::Runner previous;
};

// Clicks OK the way a user does; the result is the dialog's. stillOpen tells whether a closing
// question kept it open.
bool stillOpen = false;
int clickOk(TdlgSelectStackup& dlg) {
  dlg.show();
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  dlg.btnOK->click();
  stillOpen = dlg.isVisible();
  const int r = stillOpen ? int(QDialog::Rejected) : dlg.result();
  dlg.hide();
  return r;
}

// The company's builds as the backend returns them now; a test may change them between calls.
struct CompanyBuilds {
  explicit CompanyBuilds(std::vector<TfraStackSelector::CompanyBuild> list) : builds(std::move(list)) {
    previous = TfraStackSelector::SetCompanyBuildsForTesting([this](int32_t) {
      ++calls;
      return builds;
    });
  }
  std::vector<TfraStackSelector::CompanyBuild> builds;
  ~CompanyBuilds() { TfraStackSelector::SetCompanyBuildsForTesting(std::move(previous)); }
  int calls = 0;
  TfraStackSelector::CompanyBuildsFn previous;
};

}  // namespace

TEST(StackSelector, TabsFollowTheLayerCount) {
  CompanyBuilds none({});
  TfraStackSelector s;
  s.SetLayers(4);
  EXPECT_EQ(tabs(s), (QStringList{u"Free builds"_s, u"Constrained builds"_s}));
  s.SetLayers(2);
  EXPECT_EQ(tabs(s), QStringList{u"Common builds"_s});
  s.SetLayers(6);
  EXPECT_EQ(tabs(s), (QStringList{u"Free builds"_s, u"Constrained builds"_s}));
  s.ShowCustom(true, u"1600=x"_s);  // a fresh editor, the first tab stays selected
  EXPECT_EQ(tabs(s).last(), u"Custom build");
  EXPECT_EQ(s.tab->currentIndex(), 0);
  EXPECT_EQ(s.Cust()->RowCount(), 13);
  EXPECT_EQ(none.calls, 3);  // the company builds are asked for on every layer change
}

TEST(StackSelector, CatalogueTable) {
  const ScopedUserFormat german(ScopedUserFormat::german());
  CompanyBuilds none({});
  TfraStackSelector s;
  s.SetLayers(2);
  const QString common = tableText(s);
  EXPECT_TRUE(common.contains(u">2001</a> <b>Std </b>"_s));
  EXPECT_FALSE(common.contains(u">2029<"_s));  // hidden from customers
  s.SetShowAll(true);
  s.FillBuilds();
  EXPECT_TRUE(tableText(s).contains(u">2029</a> * CTI&gt;<br>"_s));
  // Columns in the order their copper first occurs: 2042 (½oz) comes before 2018 (1oz).
  EXPECT_EQ(s.elt->headerItem()->text(0), u"Thickness");
  EXPECT_EQ(s.elt->headerItem()->text(1), u"½oz");
  EXPECT_EQ(s.elt->headerItem()->text(2), u"1oz");

  s.SetShowAll(false);
  s.SetLayers(4);
  s.tab->setCurrentIndex(1);  // constrained builds: those the product model has no free text for
  EXPECT_FALSE(tableText(s).contains(u">4060<"_s));
  s.SetShowAll(true);
  s.FillBuilds();
  EXPECT_TRUE(tableText(s).contains(u">4060</a> * buried<br>"_s));
  EXPECT_FALSE(tableText(s).contains(u">4055<"_s));
  s.tab->setCurrentIndex(0);
  EXPECT_TRUE(tableText(s).contains(u">4001</a> <b>Std </b>"_s));  // "=x": a free build
  EXPECT_TRUE(tableText(s).contains(u">4055</a> * "_s));            // a regular build of its row
  // Rows of one thickness and copper share a cell, one line each, and the item grows.
  const QTreeWidgetItem* mm16 = nullptr;
  for (int i = 0; i < s.elt->topLevelItemCount(); ++i)
    if (s.elt->topLevelItem(i)->text(0) == u"1,6 mm") mm16 = s.elt->topLevelItem(i);  // the user's format
  ASSERT_TRUE(mm16);
  EXPECT_EQ(s.elt->headerItem()->text(1), u"½oz/1oz");
  EXPECT_EQ(mm16->text(1), u"<html><a href=\"4063\">4063</a> <br><a href=\"4066\">4066</a> <br>"
                           u"<a href=\"4163\">4163</a> Hi-Tg<br><a href=\"4166\">4166</a> Hi-Tg<br></html>"_s);
  // The tallest cell, 1oz/1oz, holds the 13 free builds of 1.6 mm: 13 lines of 20 - 6 plus 6.
  EXPECT_EQ(s.elt->headerItem()->text(2), u"1oz/1oz");
  EXPECT_EQ(mm16->text(2).count(u"<br>"_s), 13);
  EXPECT_EQ(mm16->sizeHint(0).height(), 13 * 14 + 6);

  QSignalSpy spy(&s, &TfraStackSelector::OnShowBuild);
  s.eltLinkClick(u"0020"_s);
  s.eltLinkClick(u"4x01"_s);  // not a number: ignored
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(2).toInt(), 20);
  EXPECT_EQ(spy.at(0).at(1).toString(), StdBuildupCBD(20));
}

// A click on an anchor inside a cell reaches the selector through the delegate.
TEST(StackSelector, DelegateReportsAnchorClicks) {
  CompanyBuilds none({});
  TfraStackSelector s;
  s.resize(700, 500);
  s.SetLayers(0);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  QSignalSpy spy(&s, &TfraStackSelector::OnShowBuild);
  const QModelIndex index = s.elt->model()->index(0, 1);
  const QRect cell = s.elt->visualRect(index);
  ASSERT_TRUE(cell.isValid());
  QStyleOptionViewItem option;
  option.initFrom(s.elt->viewport());
  option.rect = cell;
  option.font = s.elt->font();
  QPoint hit;
  for (int x = cell.left(); x < cell.right() && hit.isNull(); ++x)
    if (!s.delegate->anchorAt(option, index, QPoint(x, cell.top() + 8)).isEmpty()) hit = QPoint(x, cell.top() + 8);
  ASSERT_FALSE(hit.isNull());
  QTest::mouseClick(s.elt->viewport(), Qt::LeftButton, {}, hit);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(2).toInt(), 20);
}

TEST(StackSelector, CompanyBuildsOfTheLayerCount) {
  CompanyBuilds company({{u"1600=P 18 x 35 x 35 x 18 P|[\"Company laminate^4101/99^180\"]"_s, u"3"_s},
                         {u"1000=P 35 x 35 P"_s, u"1"_s},
                         {u"nonsense"_s, u"9"_s}});
  const ScopedUserFormat german(ScopedUserFormat::german());
  TfraStackSelector s;
  s.SetLayers(4);
  s.ShowCustom(true, {});
  EXPECT_EQ(s.eltCust->topLevelItemCount(), 2);  // the text without a thickness is skipped
  EXPECT_EQ(s.eltCust->topLevelItem(0)->text(0), u"1,600 mm");  // in the user's number format
  s.tab->setCurrentIndex(2);
  EXPECT_TRUE(s.CustomTabSelected());
  EXPECT_FALSE(s.eltCust->isHidden());
  EXPECT_FALSE(s.eltCust->topLevelItem(0)->isHidden());
  EXPECT_TRUE(s.eltCust->topLevelItem(1)->isHidden());
  // The company's own material is offered in the editor's lists after the standard ones.
  EXPECT_EQ(s.Cust()->OfferedMaterials().last(), u"[\"Company laminate^4101/99^180\"]");
  s.SetLayers(6);
  s.tab->setCurrentIndex(2);
  EXPECT_TRUE(s.eltCust->isHidden());  // no company build of six layers
  // Every refill asks the backend again: a build stored meanwhile is listed at the next change,
  // and its material is offered to the editor once only.
  company.builds.push_back({u"1200=P 35 x 35 x 35 x 35 P|[\"Company laminate^4101/99^180\"]"_s, u"1"_s});
  s.SetLayers(4);
  EXPECT_EQ(company.calls, 3);
  EXPECT_EQ(s.eltCust->topLevelItemCount(), 3);
  EXPECT_EQ(s.eltCust->topLevelItem(2)->text(0), u"1,200 mm");
  EXPECT_EQ(s.Cust()->OfferedMaterials().count(u"[\"Company laminate^4101/99^180\"]"_s), 1);
}

// An edit in the editor reports the custom build while the custom tab is the one shown, and only then.
TEST(StackSelector, EditorChangesReportTheCustomBuild) {
  CompanyBuilds none({});
  TfraStackSelector s;
  s.SetLayers(4);
  s.ShowCustom(true, u"1600=P 35 x 35 x 35 x 35 P"_s);
  ASSERT_TRUE(s.CustomTabSelected());
  ASSERT_EQ(s.tab->currentIndex(), s.tab->count() - 1);
  QSignalSpy spy(&s, &TfraStackSelector::OnShowBuild);
  s.Cust()->cmbTol->setCurrentText(u"5%"_s);
  s.Cust()->Flush();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), u"4021: Custom build");
  EXPECT_TRUE(spy.at(0).at(1).toString().endsWith(u"{5%"_s)) << spy.at(0).at(1).toString().toStdString();
  EXPECT_EQ(spy.at(0).at(1).toString(), s.Cust()->CBD());
  EXPECT_EQ(spy.at(0).at(2).toInt(), 4021);

  s.tab->setCurrentIndex(0);
  spy.clear();
  s.Cust()->cmbTol->setCurrentText(u"2.5%"_s);
  s.Cust()->Flush();
  EXPECT_EQ(spy.count(), 0);
}

// Focusing a company build loads it into the editor, as loading its text directly would, and
// shows the custom tab with that build reported.
TEST(StackSelector, FocusedCompanyBuildGoesToTheEditor) {
  const QString company = u"1600=P 18 x 35 x 35 x 18 P|[\"Company laminate^4101/99^180\"]"_s;
  CompanyBuilds builds({{u"1000=P 35 x 35 P"_s, u"1"_s}, {company, u"3"_s}});
  TfraStackSelector s;
  s.SetLayers(4);
  s.ShowCustom(true, {});
  ASSERT_FALSE(s.CustomTabSelected());
  TfraStackCustom direct;
  direct.SetLayers(4);
  direct.SetCBD(company);
  QSignalSpy spy(&s, &TfraStackSelector::OnShowBuild);
  s.eltCust->setCurrentItem(s.eltCust->topLevelItem(1));
  EXPECT_TRUE(s.CustomTabSelected());
  EXPECT_EQ(s.Cust()->CBD(), direct.CBD());
  ASSERT_GE(spy.count(), 1);
  EXPECT_EQ(spy.last().at(0).toString(), u"4021: Custom build");
  EXPECT_EQ(spy.last().at(1).toString(), direct.CBD());
}

TEST(StackDialog, LayerBoxMapping) {
  // clang-format off
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 6}, {10, 18}, {16, 30}};
  // clang-format on
  for (const auto& [index, layers] : cases) {
    EXPECT_EQ(TdlgSelectStackup::LayersOfIndex(index), layers);
    EXPECT_EQ(TdlgSelectStackup::IndexOfLayers(layers), index);
  }
}

TEST(StackDialog, LayerBoxAndDrillSpans) {
  CompanyBuilds none({});
  bool boxShown = true;
  QString drills;
  DialogRun run([&](TdlgSelectStackup& dlg) {
    boxShown = !dlg.cmbLayer->isHidden();
    drills = dlg.ProdDrills();
    return int(QDialog::Rejected);
  });
  QString descr = u"4001"_s, cbd;
  EXPECT_EQ(TdlgSelectStackup::ChooseStackup(-4, descr, cbd, false, 0, u"766,767"_s), -1);
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(drills.isEmpty());
  descr = u"4001"_s;
  TdlgSelectStackup::ChooseStackup(4, descr, cbd, false, 0, u"766,767"_s);
  EXPECT_FALSE(boxShown);
  EXPECT_EQ(drills, u"766,767");
}

// A preselected standard build stays in the viewer: OK at once returns the catalogue's title and
// build, never the empty build "1600=x".
TEST(StackDialog, PreselectedStandardBuild) {
  CompanyBuilds none({});
  DialogRun run(clickOk);
  QString descr = u"4001"_s;
  QString cbd = u"1600=P 18 x 35 x 35 x 18 P"_s;
  EXPECT_EQ(TdlgSelectStackup::ChooseStackup(4, descr, cbd, false, 0, u"766"_s), 4001);
  EXPECT_EQ(descr, u"4001: Standard 1.6mm 1oz");
  EXPECT_EQ(cbd, TCompactBuild(StdBuildupCBD(4001)).fCBD);

  // A catalogue row the product model has no build text for (here one loaded without it) is
  // listed, but OK stays off: the product would be left without a build.
  QByteArray row("4060\t\t2.7mm 2oz buried\n");
  QBuffer source(&row);
  source.open(QIODevice::ReadOnly);
  ASSERT_EQ(LoadStdBuildups(source), 1);
  const auto reset = qScopeGuard([] { ResetStdBuildups(); });
  DialogRun check([](TdlgSelectStackup& dlg) {
    dlg.show();
    dlg.FStackChoose->eltLinkClick(u"4060"_s);
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    EXPECT_EQ(dlg.FStackVwr->Title(), StdBuildupDescr(4060));
    dlg.FStackChoose->eltLinkClick(u"4001"_s);
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    return int(QDialog::Rejected);
  });
  descr.clear();
  TdlgSelectStackup::ChooseStackup(4, descr, cbd, false, 0, u"766"_s);
}

// A new layer count in the box starts over: the selector on its first tab with that count, the
// viewer empty and OK off until a build of the new count is picked.
TEST(StackDialog, ChangingTheLayerCountStartsOver) {
  CompanyBuilds none({});
  DialogRun run([](TdlgSelectStackup& dlg) {
    dlg.show();
    EXPECT_TRUE(dlg.btnOK->isEnabled());  // the preselected 4001
    for (const auto& [index, layers] : {std::pair{4, 6}, std::pair{16, 30}, std::pair{1, 1}}) {
      SCOPED_TRACE(layers);
      dlg.FStackChoose->tab->setCurrentIndex(dlg.FStackChoose->tab->count() - 1);  // the custom tab
      dlg.cmbLayer->setCurrentIndex(index);
      EXPECT_EQ(dlg.FStackChoose->Layers(), layers);
      EXPECT_EQ(dlg.FStackChoose->tab->currentIndex(), 0);
      EXPECT_FALSE(dlg.FStackChoose->CustomTabSelected());
      EXPECT_TRUE(dlg.FStackVwr->Title().isEmpty());
      EXPECT_FALSE(dlg.btnOK->isEnabled());
    }
    dlg.cmbLayer->setCurrentIndex(4);
    dlg.FStackChoose->eltLinkClick(u"6001"_s);
    EXPECT_TRUE(dlg.btnOK->isEnabled());
    dlg.btnOK->click();
    return dlg.result();
  });
  QString descr = u"4001"_s, cbd;
  EXPECT_EQ(TdlgSelectStackup::ChooseStackup(-4, descr, cbd, false, 0, u"766"_s), 6001);
  EXPECT_EQ(cbd, TCompactBuild(StdBuildupCBD(6001)).fCBD);
}

// Showing a standard stack-up: the viewer holds its title and build, with the plain through drill.
TEST(StackDialog, ShowStackupDisplaysTheStandardBuild) {
  bool ran = false;
  DialogRun run([&](TdlgSelectStackup& dlg) {
    ran = true;
    EXPECT_EQ(dlg.StackupID(), 4001);
    EXPECT_EQ(dlg.FStackVwr->ProdDrills(), u"766");
    EXPECT_EQ(dlg.FStackVwr->Title(), u"4001: Standard 1.6mm 1oz");
    EXPECT_EQ(dlg.FStackVwr->Buildup(), TCompactBuild(StdBuildupCBD(4001)).fCBD);
    return int(QDialog::Rejected);
  });
  TdlgSelectStackup::ShowStackup(4001);
  EXPECT_TRUE(ran);
}

TEST(StackDialog, ClosingQuestionsInOrder) {
  CompanyBuilds none({});
  // Asymmetric and with a 5% tolerance: the symmetry question first; No ends the attempt.
  const QString lopsided = u"1570=P 35 200-p 35 1000-c 35 100-p 35 P{5%"_s;
  {
    ScriptedMessages answers{mrNo};
    DialogRun run(clickOk);
    QString descr = u"4021"_s, cbd = lopsided;
    EXPECT_EQ(TdlgSelectStackup::ChooseStackup(4, descr, cbd, false, 0, u"766"_s), -1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(answers.texts(), QStringList{u"The custom build definition is not symmetric. Are you sure you wish to use this build?"_s});
  }
  {
    ScriptedMessages answers{mrYes, mrYes};
    DialogRun run(clickOk);
    QString descr = u"4021"_s, cbd = lopsided;
    EXPECT_EQ(TdlgSelectStackup::ChooseStackup(4, descr, cbd, false, 0, u"766"_s), 4021);
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts()[1].startsWith(u"Unless you have very specific requirements"_s));
    EXPECT_TRUE(cbd.endsWith(u"{5%"_s));
  }
  // The prepreg question: 500 µm passes, 501 µm asks.
  for (int prepreg : {500, 501}) {
    SCOPED_TRACE(prepreg);
    const QString p = QString::number(prepreg);
    ScriptedMessages answers{};
    if (prepreg > 500) answers.add(mrYes);
    DialogRun run(clickOk);
    QString descr = u"4021"_s;
    QString cbd = u"0=P 35 "_s + p + u"-p 35 1000-c 35 "_s + p + u"-p 35 P"_s;
    EXPECT_EQ(TdlgSelectStackup::ChooseStackup(4, descr, cbd, false, 0, u"766"_s), 4021);
    EXPECT_EQ(answers.texts().size(), prepreg > 500 ? 1 : 0);
    if (prepreg > 500) {
      EXPECT_TRUE(answers.texts()[0].startsWith(u"The custom build definition has a prepreg thickness of 501µm."_s));
    }
  }
}

TEST(StackDialog, FreeStackups) {
  CompanyBuilds none({});
  {
    DialogRun run([](TdlgSelectStackup&) { return int(QDialog::Rejected); });
    QString cbd = u"1600=x"_s;
    EXPECT_EQ(TdlgSelectStackup::ChooseFreeStackup(4, cbd, false), u"-1");
    EXPECT_EQ(cbd, u"1600=x");
  }
  DialogRun run(clickOk);
  QString cbd = u"1600=P 35 x 35 x 35 x 35 P"_s;
  const QString result = TdlgSelectStackup::ChooseFreeStackup(4, cbd, false);
  EXPECT_TRUE(result.startsWith(u"4021=4021: Custom build"_s)) << result.toStdString();
  EXPECT_EQ(cbd, TCompactBuild(u"1600=P 35 x 35 x 35 x 35 P"_s).fCBD);
}

TEST(StackDialog, NamesAndTaggedCombos) {
  EXPECT_EQ(TdlgSelectStackup::StackupName(4001), u"4001: Standard 1.6mm 1oz");
  const auto entries = [](const QComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i) + u'|' + QString::number(c.itemData(i).toInt());
    return out;
  };
  QComboBox ring;
  ring.setObjectName(u"cmbRingMin"_s);
  TdlgSelectStackup::LoadTaggedCombo(&ring);
  EXPECT_EQ(entries(ring), (QStringList{u"0.25 mm|500"_s, u"0.20 mm|400"_s, u"0.15 mm|300"_s}));
  QComboBox drill;
  TdlgSelectStackup::LoadTaggedCombo(&drill);
  EXPECT_EQ(entries(drill),
            (QStringList{u"0.15 mm|150"_s, u"0.125mm|125"_s, u"0.10 mm|100"_s, u"0.075 mm|75"_s,
                         u"0.20 mm|200"_s, u"0.25 mm|250"_s, u"0.30 mm|300"_s, u"0.35 mm|350"_s,
                         u"0.40 mm|400"_s, u"0.50 mm|500"_s, u"0.60 mm|600"_s}));
  TdlgSelectStackup::LoadTaggedCombo(&drill);  // a filled box is left alone
  EXPECT_EQ(drill.count(), 11);
}

// The office users' form: hidden rows shown, the layer box shown, the caller's title kept.
TEST(StackDialog, LoadStackupForOfficeUsers) {
  CompanyBuilds none({});
  bool showAll = false;
  bool boxShown = false;
  DialogRun run([&](TdlgSelectStackup& dlg) {
    showAll = dlg.FStackChoose->ShowAll();
    boxShown = !dlg.cmbLayer->isHidden();
    EXPECT_EQ(dlg.cmbLayer->currentIndex(), 3);
    return clickOk(dlg);
  });
  QString descr = u"4001: as the product names it"_s;
  QString cbd;
  EXPECT_EQ(TdlgSelectStackup::LoadStackup(4001, descr, cbd, 7, u"766"_s), 4001);
  EXPECT_TRUE(showAll);
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(descr, u"4001: as the product names it");
  EXPECT_EQ(cbd, TCompactBuild(StdBuildupCBD(4001)).fCBD);
}
