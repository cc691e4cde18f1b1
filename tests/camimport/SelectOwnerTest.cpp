/*
 * The choice of a product's owner is tested here against a running server with a seeded database,
 * first through ProductOwnerSelection with scripted answers and then through the real dialog. Run
 * fetches the active partners, hands them to a question callback, and the callback passes each
 * answer to Confirm until one is accepted. The result is the id of the owner's company at the
 * trading firm, which differs from the partner id used in the question. All tests in the suite
 * share one database, so shares are counted before and after a step rather than compared with
 * fixed totals.
 */
#include "backend/ZivRecords.h"
#include "camimport/SelectOwner.h"

#include "server/ServerDb.h"
#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "camimport/dlgSelectOwner.h"
#include "platform/Dataset.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Runs the body once the next modal dialog is up (exec() blocks the test meanwhile).
template <class Dialog>
void whenShown(std::function<void(Dialog&)> body) {
  // The timer lives on the heap because this function returns before the dialog exists. It then
  // fires from the event loop that exec() runs, so this must be called before the call that opens
  // the dialog.
  auto* timer = new QTimer;
  // The lambda is not mutable, so the counter it increments is held through a pointer.
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, body] {
    auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // At 10 ms a tick, 500 misses make about five seconds before giving up. A modal window of
    // another type also counts as a miss, since the cast then gives null.
    if (!dlg && ++*tries < 500) return;
    // Stopping comes before the body, because the body may run an event loop of its own in which
    // another tick would call it a second time. deleteLater is used since the timer is still
    // delivering its signal.
    timer->stop();
    timer->deleteLater();
    if (!dlg) {
      ADD_FAILURE() << "no dialog came up";
      return;
    }
    body(*dlg);
  });
  timer->start(10);
}

// One scripted press of OK, holding the three arguments given to Confirm. The id "0" stands for
// the user's own company.
struct Choice {
  QString id;
  QString name;
  bool share = false;
};

// The server and the seeded rows belong to the whole suite, while shownPartners is new for each
// test. Rows a test writes stay there for the tests that run after it.
class SelectOwnerTest : public ServerSuite {
protected:
  // The demo company gets a second active partner that has no company on the trading firm's
  // side, and a pending one it must not be offered; the partner company's only partnership ends.
  static void SetUpTestSuite() {
    ServerSuite::SetUpTestSuite();
    // Without a server there is nothing to seed. SetUp then fails every test with the server's own
    // error text.
    if (!server->Started()) return;
    const QString db = server->DbPath();
    // The id is handed out by the database, so it is kept for the expected partner list and for
    // the script that picks this company.
    unlinkedId = serverDb(db, QStringLiteral("INSERT INTO companies(name, brvcoid, officeid) VALUES('Unlinked Works', 0, 1)"))
                     .insertedId.toInt();
    serverDb(db, QStringLiteral("INSERT INTO partners VALUES(1, %1, 'OK')").arg(unlinkedId));
    serverDb(db, QStringLiteral("INSERT INTO partners VALUES(1, 4, 'Pending')"));
    // Only rows with companyid 2 are ended. The demo company's own row towards partner 2 stays
    // active, so that partner is still offered to the demo user.
    serverDb(db, QStringLiteral("UPDATE partners SET status = 'Ended' WHERE companyid = 2"));
    // A board the demo user published for the partner company, as a publish for another owner
    // leaves it: the partner owns it, and the share back goes to the publisher's company.
    serverDb(db, QStringLiteral("INSERT INTO products(prodno, name, typeid, ownerid, publisherid, nvps) "
                                "VALUES('100901', 'Sensor board', 1, 2, 1001, 'ProductTypeID=1')"));
  }
  void SetUp() override { ASSERT_TRUE(server->Started()) << server->Error().toStdString(); }

  static std::unique_ptr<TdmAccessZIV> loggedIn(const QString& user) {
    // The caller owns the access object and must keep it alive longer than the browser built on
    // it. The tests get this by declaring the browser second.
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->SetTimeoutMs(20000);
    a->Login(user, kDemoPassword);
    return a;
  }
  static int sharesOf(TdmBrowserZIV& browser, const QString& number) {
    MemTable* t = browser.GetShares();
    int n = 0;
    // The table's cursor may stand anywhere after earlier reads, so the count starts by moving to
    // the first row.
    for (t->First(); !t->Eof(); t->Next())
      n += t->FieldByName(QStringLiteral("ProductNumber")).AsString() == number;
    return n;
  }

  // Runs the selection with a scripted question that answers each OK in turn, recording the
  // partner text it was shown; an empty script cancels.
  int32_t run(TdmAccessZIV& access,
              TdmBrowserZIV& browser,
              const QString& number,
              QList<Choice> script,
              QString& companyName) {
    ProductOwnerSelection selection(access, browser, number, QStringLiteral("Sensor board"));
    // The marker tells a question that was never asked apart from one asked with an empty partner
    // list.
    shownPartners = QStringLiteral("<not asked>");
    // The users given to this helper are not office users, so a call to the search is itself a
    // failure.
    const auto search = [](int32_t, QString&) -> int32_t {
      ADD_FAILURE() << "the office search is for office users";
      return 0;
    };
    return selection.Run(companyName, search,
                         [&](ProductOwnerSelection& sel, const QString& partners) {
                           shownPartners = partners;
                           // Confirm returning false means the choice was refused and the question
                           // stays open, so the next answer is tried. Running out of answers
                           // returns false, which cancels the selection.
                           for (const Choice& c : script)
                             if (sel.Confirm(c.id, c.name, c.share)) return true;
                           return false;
                         });
  }

  // Static because SetUpTestSuite, which fills it, runs before any fixture object exists.
  static int unlinkedId;
  QString shownPartners;
};

int SelectOwnerTest::unlinkedId = 0;

TEST_F(SelectOwnerTest, OffersActivePartnersAndReturnsTheChosenOwner) {
  const auto access = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  const int before = sharesOf(browser, QStringLiteral("100901"));
  // The old text proves that Run sets or clears the name itself in every outcome. It is put back
  // before the cancelled run below for the same reason.
  QString company = QStringLiteral("stale");

  // A partner with the share box ticked: its company at the trading firm, its name, one share.
  EXPECT_EQ(run(*access, browser, QStringLiteral("100901"),
                {{QStringLiteral("2"), QStringLiteral("Partner Assembly Ltd"), true}}, company),
            5002);
  // The list has one id=name line per partner, each ended by CR LF. Company 4 is missing because
  // its partnership is only pending.
  EXPECT_EQ(shownPartners,
            QStringLiteral("2=Partner Assembly Ltd\r\n%1=Unlinked Works\r\n").arg(unlinkedId));
  EXPECT_EQ(company, QStringLiteral("Partner Assembly Ltd"));
  MemTable* shares = browser.GetShares();  // the module's list table took no partner filter along
  // Locate leaves the cursor on the matching row, and the field checks below read from that row.
  // The assertion stops the test if there is no such row, since those checks would then look at
  // something else.
  ASSERT_TRUE(shares->Locate([](MemTable& t) {
    return t.FieldByName(QStringLiteral("ProductNumber")).AsString() == u"100901" &&
           t.FieldByName(QStringLiteral("ProductAlias")).AsString() == u"Sensor board";
  }));
  EXPECT_EQ(shares->FieldByName(QStringLiteral("PartnerId")).AsInteger(),
            1);  // back to the user's company
  EXPECT_EQ(shares->FieldByName(QStringLiteral("ScopeOfVisibility")).AsString(),
            QStringLiteral("Manuf"));
  EXPECT_EQ(shares->FieldByName(QStringLiteral("ExpireDate")).AsFloat(), 0.0);
  EXPECT_EQ(sharesOf(browser, QStringLiteral("100901")), before + 1);

  // The own company, whatever the share box says: the user's company, no name, no share.
  EXPECT_EQ(run(*access, browser, QStringLiteral("100901"),
                {{QStringLiteral("0"), QString(), true}}, company),
            5001);
  EXPECT_TRUE(company.isEmpty());
  // A partner without the share box.
  EXPECT_EQ(run(*access, browser, QStringLiteral("100901"),
                {{QStringLiteral("2"), QStringLiteral("Partner Assembly Ltd"), false}}, company),
            5002);
  // The count covers the last two runs at once: neither the own company with the box ticked nor
  // the partner with it unticked added a share.
  EXPECT_EQ(sharesOf(browser, QStringLiteral("100901")), before + 1);

  // Not confirmed.
  company = QStringLiteral("stale");
  EXPECT_EQ(run(*access, browser, QStringLiteral("100901"), {}, company),
            ProductOwnerSelection::kCancelled);
  EXPECT_TRUE(company.isEmpty());
}

// A publisher that takes the share to write after publishing: nothing is written yet, and the
// record is the one Run would have written.
TEST_F(SelectOwnerTest, ADeferredShareIsHandedBackUnwritten) {
  const auto access = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  const int before = sharesOf(browser, QStringLiteral("100002"));
  ProductOwnerSelection selection(*access, browser, QStringLiteral("100002"), QStringLiteral("Sensor board"));
  // Passing this record to Run switches from writing the share to handing it back, leaving the
  // caller to write it.
  TZivTrnShareProduct share;
  QString company;
  const int32_t owner = selection.Run(
      company, [](int32_t, QString&) { return 0; },
      [](ProductOwnerSelection& sel, const QString&) {
        return sel.Confirm(QStringLiteral("2"), QStringLiteral("Partner Assembly Ltd"), true);
      },
      &share);
  EXPECT_EQ(owner, 5002);
  EXPECT_EQ(sharesOf(browser, QStringLiteral("100002")), before);
  EXPECT_EQ(share.ProductNumber, QStringLiteral("100002"));
  // The share names the partner by its partner id, 2, while Run returns 5002, the linked company's
  // id.
  EXPECT_EQ(share.OwnerId, 2);
  EXPECT_EQ(share.ScopeOfVisibility, QStringLiteral("Manuf"));
}

TEST_F(SelectOwnerTest, APartnerWithoutLinkedCompanyKeepsTheQuestionOpen) {
  const auto access = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  const int before = sharesOf(browser, QStringLiteral("100001"));
  // It has to exist before the run, because the refusal raises a message that is answered and
  // recorded here.
  ScriptedMessages messages;
  QString company;
  // The first OK is refused with a word to the user; the second, for the own company, holds.
  EXPECT_EQ(run(*access, browser, QStringLiteral("100001"),
                {{QString::number(unlinkedId), QStringLiteral("Unlinked Works"), true},
                 {QStringLiteral("0"), QString(), false}},
                company),
            5001);
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  EXPECT_TRUE(
      messages.texts()[0].startsWith(QStringLiteral("Unlinked Works has no company account")));
  EXPECT_TRUE(company.isEmpty());
  // The refused choice had its share box ticked, so this also shows that a refusal leaves no share
  // behind.
  EXPECT_EQ(sharesOf(browser, QStringLiteral("100001")), before);
}

TEST_F(SelectOwnerTest, NoActivePartnerAsksNothing) {
  const auto access = loggedIn(QStringLiteral("partner"));  // its one partnership has ended
  TdmBrowserZIV browser(*access);
  QString company = QStringLiteral("stale");
  // The scripted answer is there only to be ignored: with no active partner Run returns 0 without
  // calling the question, and the marker in shownPartners stays.
  EXPECT_EQ(run(*access, browser, QStringLiteral("100002"),
                {{QStringLiteral("1"), QString(), true}}, company),
            0);
  EXPECT_EQ(shownPartners, QStringLiteral("<not asked>"));
  EXPECT_TRUE(company.isEmpty());
}

TEST_F(SelectOwnerTest, OfficeUsersSearchTheirOfficesCompanies) {
  const auto access = loggedIn(QStringLiteral("office"));
  TdmBrowserZIV browser(*access);
  const auto noQuestion = [](ProductOwnerSelection&, const QString&) {
    ADD_FAILURE() << "office users are not asked about partners";
    return false;
  };
  // The first round finds a company and returns its id, and the second leaves the search with 0.
  for (const int32_t found : {6005, 0}) {
    SCOPED_TRACE(found);
    ProductOwnerSelection selection(*access, browser, QStringLiteral("100009"),
                                    QStringLiteral("Sensor board"));
    // Starting from -1 makes the check on the office id fail if the search is never called.
    int32_t office = -1;
    QString company = QStringLiteral("stale");
    const int32_t result = selection.Run(
        company,
        [&](int32_t officeId, QString& name) {
          office = officeId;
          name = QStringLiteral("Fjord Sensors AS");
          return found;
        },
        noQuestion);
    EXPECT_EQ(office, 1);
    // Leaving the search without a company cancels rather than publishing for the office itself.
    EXPECT_EQ(result, found > 0 ? found : ProductOwnerSelection::kCancelled);
    // The name stays empty in both rounds, although the search callback filled one in.
    EXPECT_TRUE(company.isEmpty());
  }
}

TEST_F(SelectOwnerTest, DialogEnablesThePartnerListAndInsistsOnAChoice) {
  std::vector<Choice> confirmed;
  // The dialog itself does not decide whether an owner is valid. It passes the choice to this
  // callback and closes only when the callback returns true.
  TdlgSelectOwner dlg(
      [&](const QString& id, const QString& name, bool share) {
        confirmed.push_back({id, name, share});
        return true;
      },
      nullptr);
  // The text has the same id=name form that Run hands to its question callback.
  dlg.LoadPartners(QStringLiteral("2=Partner Assembly Ltd\r\n7=Fjord Sensors AS\r\n"));
  dlg.show();
  // The simulated mouse clicks below need a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Select product owner"));
  EXPECT_FALSE(dlg.btnCancel->isVisible());
  EXPECT_TRUE(dlg.OKButton->isDefault());
  ASSERT_EQ(dlg.eltPartners->topLevelItemCount(), 2);
  EXPECT_EQ(dlg.eltPartners->topLevelItem(1)->text(0), QStringLiteral("Fjord Sensors AS"));
  // The user's own company is the starting choice, so the partner list and the share box are
  // disabled until the partner option is picked.
  EXPECT_TRUE(dlg.rbCreator->isChecked());
  EXPECT_FALSE(dlg.eltPartners->isEnabled());
  EXPECT_FALSE(dlg.chkShare->isEnabled());

  QTest::mouseClick(dlg.rbPartner, Qt::LeftButton);
  EXPECT_TRUE(dlg.eltPartners->isEnabled());
  EXPECT_TRUE(dlg.chkShare->isEnabled());
  {
    ScriptedMessages messages;
    QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
    EXPECT_EQ(
        messages.texts(),
        QStringList{QStringLiteral("You must either select a partner or choose the first option")});
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  }
  EXPECT_TRUE(dlg.isVisible());
  // The missing partner is caught inside the dialog, before the callback is reached.
  EXPECT_TRUE(confirmed.empty());

  QTest::mouseClick(dlg.rbCreator, Qt::LeftButton);
  EXPECT_FALSE(dlg.eltPartners->isEnabled());
  EXPECT_FALSE(dlg.chkShare->isEnabled());
  QTest::mouseClick(dlg.rbPartner, Qt::LeftButton);
  dlg.eltPartners->setCurrentItem(dlg.eltPartners->topLevelItem(1));
  dlg.chkShare->setChecked(true);
  QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
  ASSERT_EQ(confirmed.size(), 1u);
  // The id comes from the text before the equals sign, not from the position in the list: the
  // second row gives 7.
  EXPECT_EQ(confirmed[0].id, QStringLiteral("7"));
  EXPECT_EQ(confirmed[0].name, QStringLiteral("Fjord Sensors AS"));
  EXPECT_TRUE(confirmed[0].share);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SelectOwnerTest, DialogStaysOpenWhenTheOwnerIsRefused) {
  bool refuse = true;
  // The exchange returns the old flag and clears it. The first OK therefore yields false and is
  // refused, and the second yields true and is accepted.
  TdlgSelectOwner dlg(
      [&](const QString&, const QString&, bool) { return !std::exchange(refuse, false); }, nullptr);
  dlg.LoadPartners(QStringLiteral("2=Partner Assembly Ltd\r\n"));
  dlg.show();
  QTest::mouseClick(dlg.rbPartner, Qt::LeftButton);
  dlg.eltPartners->setCurrentItem(dlg.eltPartners->topLevelItem(0));
  QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(SelectOwnerTest, SelectProductOwnerShowsTheQuestionOverTheServersPartners) {
  const auto access = loggedIn(QStringLiteral("demo"));
  TdmBrowserZIV browser(*access);
  // The visitor is set up first because SelectProductOwner blocks until the dialog closes.
  whenShown<TdlgSelectOwner>([](TdlgSelectOwner& dlg) {
    EXPECT_EQ(dlg.eltPartners->topLevelItemCount(), 2);  // the pending partner is not offered
    dlg.rbPartner->click();
    // The first row is partner 2, whose linked company is the 5002 expected below.
    dlg.eltPartners->setCurrentItem(dlg.eltPartners->topLevelItem(0));
    dlg.OKButton->click();
  });
  QString company;
  EXPECT_EQ(TdlgSelectOwner::SelectProductOwner(*access, browser, QStringLiteral("100001"),
                                                QStringLiteral("Sensor board"), company),
            5002);
  EXPECT_EQ(company, QStringLiteral("Partner Assembly Ltd"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the wait cursor is gone again

  whenShown<TdlgSelectOwner>([](TdlgSelectOwner& dlg) { dlg.reject(); });  // Escape
  EXPECT_EQ(TdlgSelectOwner::SelectProductOwner(*access, browser, QStringLiteral("100001"),
                                                QStringLiteral("Sensor board"), company),
            -2);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when QApplication is constructed, so the variable must be set
  // before that. A value already in the environment is kept, which lets the tests run on a real
  // display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
