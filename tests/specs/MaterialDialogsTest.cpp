/*
 * Checks the material entry dialog and the catalogue window by setting their widgets and reading
 * back the records, captions and messages they give. The catalogue's pages come over HTTP, either
 * from the shared test server or from a small in-process server whose answers each test scripts. A
 * ScriptedMessages object answers and records the message boxes, so it is set up before the call
 * that raises them. Where a dialog runs modally, a zero-delay timer is queued first and does the
 * clicking from inside the dialog's own event loop.
 */
#include "server/ServerProcess.h"
#include "backend/dmAccessZIV.h"
#include "platform/ScriptedMessages.h"
#include "specs/dlgCircuitDataMatl.h"
#include "specs/dlgCustomMatl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Sets only the fields the IPC and CTI checks turn on; a test that needs Manuf or Tg sets them on
// the returned record.
TCBDMatl matl(const QString& name, const QString& ipc, int cti = 0) {
  TCBDMatl m;
  m.Active = true;
  m.Name = name;
  m.IPC = ipc;
  m.CTI = cti;
  return m;
}

// A throwaway catalogue that answers each page as the test says.
class FakeCatalogue {
public:
  // The handler keeps its own copy of answer, but it also holds this, so the object must stay
  // where it is while it serves. It runs in the test's thread, which means a request is answered
  // only while the dialog's loading lets events run.
  explicit FakeCatalogue(std::function<QByteArray(int page)> answer) {
    server.route(u"/api/v1/materials"_s, [this, answer](const QHttpServerRequest& request) {
      // A missing or unreadable page number becomes 0.
      const int page = QUrlQuery(request.url()).queryItemValue(u"page"_s).toInt();
      // Noted before the answer is made, so that the list counts every request that arrived,
      // whatever the reply.
      pages << page;
      return answer(page);
    });
    // Port 0 lets the system pick a free port. The result is the port obtained, or 0 if listening
    // failed.
    port = server.listen(QHostAddress::LocalHost, 0);
  }
  QString base() const { return u"http://127.0.0.1:%1/"_s.arg(port); }
  QHttpServer server;
  quint16 port = 0;
  QList<int> pages;
};

// Searches exactly two levels, groups and the materials under them, so a group caption never
// matches. Returns the first hit, or null when no material has the name.
QTreeWidgetItem* findMaterial(QTreeWidget* tree, const QString& name) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    for (int k = 0; k < tree->topLevelItem(i)->childCount(); ++k)
      if (tree->topLevelItem(i)->child(k)->text(0) == name) return tree->topLevelItem(i)->child(k);
  return nullptr;
}

}  // namespace

TEST(CustomMatl, ValuesTheDialogReturns) {
  TdlgCustomMatl dlg;
  dlg.SetStyle(clsDielectric);
  EXPECT_FALSE(dlg.btnOK->isEnabled());  // nothing edited yet
  dlg.edtName->setText(u" Laminate "_s);
  dlg.edtSheet->setValue(26);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  // The blanks around the typed name are gone in the record. No standard was picked, so sheet 26
  // goes with 4101, the choice a dielectric starts with.
  TCBDMatl m = dlg.MatlRec();
  EXPECT_EQ(m.Name, u"Laminate");
  EXPECT_EQ(m.IPC, u"4101/26");
  // Sheet 0 stands for no sheet: the whole IPC text becomes empty, not "4101/0".
  dlg.edtSheet->setValue(0);
  EXPECT_EQ(dlg.MatlRec().IPC, u"");

  TdlgCustomMatl cover;
  cover.SetStyle(clsCoverLay);
  // The dialog is never shown here, so isVisible() would be false for every widget; isHidden()
  // tells which ones were hidden explicitly.
  EXPECT_TRUE(cover.edtTg->isHidden());
  EXPECT_TRUE(cover.cmbCTI->isHidden());
  cover.edtName->setText(u"Cover"_s);
  cover.rbFH->setChecked(true);
  EXPECT_EQ(cover.MatlRec().IPC, u"SM-840/FH");

  // clang-format off
  const std::pair<int, const char16_t*> cti[] = {{175, u"PLC 3: CTI>=175"}, {174, u"PLC 4: CTI>=100"},
      {600, u"PLC 0: CTI>=600"}, {1000, u"PLC 0: CTI>=600"}, {99, u"Unspecified (CTI<100)"}, {250, u"PLC 2: CTI>=250"}};
  // clang-format on
  for (const auto& [value, text] : cti) {
    // A value falls into the class with the highest lower bound it reaches: 175 is just PLC 3, 174
    // drops to PLC 4, 1000 stays in PLC 0, and 99 is below the last bound of 100.
    dlg.SetMatlRec(matl(u"X"_s, u"4101/21"_s, value));
    EXPECT_EQ(dlg.cmbCTI->currentText(), QString::fromUtf16(text)) << value;
  }
  // A 4102 number selects the 4101 button, and its sheet 5 is kept.
  dlg.SetMatlRec(matl(u"X"_s, u"4102/5"_s));
  EXPECT_TRUE(dlg.rb4101->isChecked());
  EXPECT_EQ(dlg.edtSheet->value(), 5);
  dlg.SetMatlRec(matl(u"X"_s, u"4204/3"_s));
  EXPECT_TRUE(dlg.rb4204->isChecked());
}

TEST(CustomMatl, EmptyNameAsksBeforeClosing) {
  TdlgCustomMatl dlg;
  dlg.show();
  // The answers are used in order: No keeps the dialog open, Yes lets the second reject() close
  // it.
  ScriptedMessages answers{mrNo, mrYes};
  dlg.reject();
  EXPECT_TRUE(dlg.isVisible());
  dlg.reject();
  EXPECT_FALSE(dlg.isVisible());
  ASSERT_EQ(answers.texts().size(), 2);
  EXPECT_TRUE(answers.texts()[0].startsWith(u"You must enter a name or the material definition will be ignored."_s));
  EXPECT_FALSE(dlg.MatlRec().Active);
}

// The catalogue window against the local server's stand-in, over real HTTP.
class CatalogueTest : public ServerSuite {};

TEST_F(CatalogueTest, DielectricsFromTheStandIn) {
  ASSERT_TRUE(server->Started()) << server->Error().toStdString();
  TdlgCircuitDataMatl dlg;
  dlg.SetBase(server->Url());
  dlg.SetStyle(clsDielectric);
  ScriptedMessages none;
  dlg.Load();
  EXPECT_EQ(dlg.Requests(), 5);  // four pages and "[]"
  EXPECT_EQ(dlg.pnlBottom->text(), u"   4 pages retrieved");
  EXPECT_EQ(dlg.Matls().Count(), 15);
  EXPECT_TRUE(dlg.windowTitle().startsWith(u"CircuitData material database: "_s));
  QStringList roots;
  for (int i = 0; i < dlg.elt->topLevelItemCount(); ++i) roots << dlg.elt->topLevelItem(i)->text(0);
  // The captions add up to 4 + 1 + 1 + 1 = 7, against 15 records in Matls(): the tree lists only
  // part of what was loaded.
  EXPECT_EQ(roots, (QStringList{u"FR-4   (4 items)"_s, u"High frequency   (1 items)"_s, u"Polyimide   (1 items)"_s,
                                u"(Group not specified)   (1 items)"_s}));
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  dlg.elt->setCurrentItem(dlg.elt->topLevelItem(0));
  EXPECT_FALSE(dlg.btnOK->isEnabled());  // a group is no material

  QTreeWidgetItem* v1 = findMaterial(dlg.elt, u"Brightwater FR-4 Classic"_s);
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->text(2), u"21,24");
  EXPECT_EQ(v1->text(5), u"2: ≥250");
  dlg.elt->setCurrentItem(v1);
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  TCBDMatl m = dlg.MatlRec();
  // The row shows sheets 21 and 24, but the record's IPC text names only 21.
  EXPECT_EQ(m.IPC, u"4101/21");
  // The record gets the lower bound of the class shown, so "2: ≥250" becomes 250.
  EXPECT_EQ(m.CTI, 250);
  EXPECT_EQ(m.Manuf, u"Brightwater Boards");
  EXPECT_TRUE(m.HalFree);

  QTreeWidgetItem* hf = findMaterial(dlg.elt, u"Kestrel FR-4 High Tg HF"_s);
  ASSERT_TRUE(hf);
  dlg.elt->setCurrentItem(hf);
  m = dlg.MatlRec();
  EXPECT_EQ(m.IPC, u"4101/21/126");
  EXPECT_EQ(m.CTI, 600);
  EXPECT_EQ(m.Tg, 170);
  EXPECT_EQ(hf->text(5), u"≥600");
  EXPECT_EQ(hf->text(6), u"yes");
}

TEST_F(CatalogueTest, SolderMasksAndTheMaterialDialog) {
  ASSERT_TRUE(server->Started());
  TdlgCircuitDataMatl dlg;
  dlg.SetBase(server->Url());
  dlg.SetStyle(clsSolderMask);
  dlg.Load();
  QTreeWidgetItem* black = findMaterial(dlg.elt, u"Morrow LPI Matte Black"_s);
  ASSERT_TRUE(black);
  EXPECT_FALSE(findMaterial(dlg.elt, u"Kestrel FR-4 Standard"_s));  // only solder masks
  dlg.elt->setCurrentItem(black);
  EXPECT_EQ(dlg.MatlRec().IPC, u"SM-840/T");  // no class given

  // "Select from" fills the material dialog with the chosen record.
  const auto previous = TdlgCustomMatl::SetCatalogueForTesting([&](TCBDMatl& m, TCBDLayerStyle s) {
    EXPECT_EQ(s, clsSolderMask);
    m = dlg.MatlRec();
    return true;
  });
  TdlgCustomMatl custom;
  custom.SetStyle(clsSolderMask);
  custom.btnCDClick();
  // The hook is static and its lambda refers to the local dlg, so the earlier one must be back in
  // place before this test ends.
  TdlgCustomMatl::SetCatalogueForTesting(previous);
  EXPECT_EQ(custom.edtName->text(), u"Morrow LPI Matte Black");
  EXPECT_EQ(custom.edtManuf->text(), u"Morrow Coatings");
  EXPECT_TRUE(custom.rbT->isChecked());
  EXPECT_TRUE(custom.btnOK->isEnabled());
}

TEST(Catalogue, AnswersThatEndTheLoading) {
  // The record begins with its version; the NameFirst answer begins with the name and is reported
  // as unrecognized.
  const QByteArray page = R"([{"version":2.0,"circuitdata_material_db_id":"1","name":"A","function":"dielectric"}])";
  // clang-format off
  const struct { const char* name; std::function<QByteArray(int)> answer; const char16_t* message; int requests; } cases[] = {
      {"ThreePages",    [&](int p) { return p <= 3 ? page : QByteArray("[]"); }, nullptr, 4},
      {"AppError",      [](int) { return QByteArray("<html><title>Application Error</title></html>"); },
                        u"An application error occurred on the CircuitData server.\r\nPlease try again later.", 1},
      {"NoMatch",       [](int) { return QByteArray(R"({"message":"Material did not match: function: soldermask"})"); },
                        u"No materials found with material type: soldermask", 1},
      {"NameFirst",     [](int) { return QByteArray(R"([{"name":"A","version":2.0}])"); },
                        u"Unrecognized response from the CircuitData server:\r\n[{\"name\":\"A\",\"version\":2.0}]", 1},
      {"BrokenPage",    [&](int p) { return p == 1 ? page : QByteArray(R"([{"version":2.0,"circuitdata_x":)"); },
                        u"Unrecognized response from the CircuitData server:\r\n[{\"version\":2.0,\"circuitdata_x\":", 2},
      {"NeverEnds",     [&](int) { return page; },
                        u"The CircuitData server sent more than 500 pages; the catalogue was not loaded.", 500},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCatalogue fake(c.answer);
    ASSERT_NE(fake.port, 0);
    TdlgCircuitDataMatl dlg;
    dlg.SetBase(fake.base());
    dlg.SetStyle(clsPrepreg);
    ScriptedMessages messages;
    dlg.Load();
    EXPECT_EQ(dlg.Requests(), c.requests);
    // Counted at both ends, so a repeated or lost request would show. Three pages need a fourth
    // request to meet "[]", while the endless catalogue is cut off after request 500.
    EXPECT_EQ(fake.pages.size(), c.requests);
    if (c.message) {
      EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf16(c.message)});
      EXPECT_EQ(dlg.result(), QDialog::Rejected);
    } else {
      EXPECT_TRUE(messages.texts().isEmpty());
      EXPECT_EQ(dlg.pnlBottom->text(), u"   3 pages retrieved");
      // The three pages carry the same id, yet all three records are kept: duplicates are not
      // merged.
      EXPECT_EQ(dlg.Matls().Count(), 3);
    }
  }
}

TEST(Catalogue, TransportFailureAndStylesWithoutMaterials) {
  // Listening and closing again yields a port number that nothing serves, so the connection fails
  // without any outside host.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 closed = probe.serverPort();
  probe.close();
  TdlgCircuitDataMatl dlg;
  dlg.SetBase(u"http://127.0.0.1:%1/"_s.arg(closed));
  ScriptedMessages messages;
  dlg.Load();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].startsWith(u"An error occurred while receiving data from the CircuitData server:\r\n"_s));

  // Takes over from the still living messages object, so only the box raised by Execute is
  // recorded here.
  ScriptedMessages info;
  TCBDMatl m = matl(u"Keep"_s, {});
  EXPECT_FALSE(TdlgCircuitDataMatl::Execute(m, clsAdhesive));
  EXPECT_EQ(info.texts(), QStringList{u"No materials of this type available"_s});
  EXPECT_EQ(m.Name, u"Keep");
}

TEST(CustomMatl, OfflineHidesTheCatalogue) {
  TdmAccessZIV access;
  access.SetOfflineMode(true);
  // Starts as false, so the final check also fails if the timer never got to look at the dialog.
  bool hidden = false;
  // Execute shows the dialog modally; a single-shot timer looks at it and closes it.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TdlgCustomMatl*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    hidden = dlg->btnCD->isHidden();
    // Closing with an empty name would raise the question about the missing name, and nothing is
    // set up here to answer it.
    dlg->edtName->setText(u"Named"_s);
    dlg->btnCancel->click();
  });
  TCBDMatl m;
  EXPECT_FALSE(TdlgCustomMatl::Execute(m, clsDielectric));
  EXPECT_TRUE(hidden);
}

// The modal dialog as its callers run it: it shows the record it is given, and OK hands back the
// record as edited (each field through the box a user types into), while Cancel leaves it alone.
TEST(CustomMatl, OkReturnsTheEditedRecordAndCancelKeepsTheGivenOne) {
  TdmAccessZIV access;
  access.SetOfflineMode(true);
  TCBDMatl given = matl(u"FR-4 High Tg"_s, u"4103/21"_s, 250);
  given.Manuf = u"Laminates Ltd"_s;
  given.Tg = 150;
  QStringList shown;
  // Must be called before Execute, which does not return until the dialog closes. Each run adds
  // four texts to shown.
  const auto edit = [&](bool ok) {
    // ok is copied because edit() has returned by the time the timer fires; the other captures are
    // locals of the test and still exist then.
    QTimer::singleShot(0, [&, ok] {
      auto* dlg = qobject_cast<TdlgCustomMatl*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      shown << dlg->edtName->text() << dlg->edtManuf->text() << QString::number(dlg->edtSheet->value())
            << dlg->cmbCTI->currentText();
      QTest::keyClicks(dlg->edtDescr, u"for the core"_s);
      dlg->edtTg->setValue(170);
      dlg->rb4204->setChecked(true);
      dlg->chkHalFree->setChecked(true);
      dlg->cmbCTI->setCurrentIndex(1);
      ASSERT_TRUE(dlg->btnOK->isEnabled());
      (ok ? dlg->btnOK : dlg->btnCancel)->click();
    });
  };

  TCBDMatl m = given;
  edit(false);
  EXPECT_FALSE(TdlgCustomMatl::Execute(m, clsCore));
  EXPECT_EQ(m.Descr, u"");
  EXPECT_EQ(m.Tg, 150);

  edit(true);
  ASSERT_TRUE(TdlgCustomMatl::Execute(m, clsCore));
  // Skips the four texts of the cancelled run. The second run shows the given values again, so
  // nothing edited before Cancel leaked into m.
  EXPECT_EQ(shown.mid(4), (QStringList{u"FR-4 High Tg"_s, u"Laminates Ltd"_s, u"21"_s, u"PLC 2: CTI>=250"_s}));
  EXPECT_TRUE(m.Active);
  EXPECT_EQ(m.Name, u"FR-4 High Tg");
  EXPECT_EQ(m.Manuf, u"Laminates Ltd");
  EXPECT_EQ(m.Descr, u"for the core");
  // The sheet is untouched, so changing only the standard turns 4103/21 into 4204/21.
  EXPECT_EQ(m.IPC, u"4204/21");
  EXPECT_EQ(m.Tg, 170);
  EXPECT_TRUE(m.HalFree);
  EXPECT_EQ(m.CTI, 600);
}

// Cancel during loading ends the paging at once; the window answered the click meanwhile.
TEST(Catalogue, CancelStopsTheLoading) {
  const QByteArray page = R"([{"version":2.0,"circuitdata_material_db_id":"1","name":"A","function":"dielectric"}])";
  FakeCatalogue fake([&](int) { return page; });  // never "[]"
  TdlgCircuitDataMatl dlg;
  dlg.SetBase(fake.base());
  dlg.show();
  // Fires while Load() is still paging, which works only because loading keeps handling events.
  // With dlg as context, the timer is dropped if the dialog goes first.
  QTimer::singleShot(100, &dlg, [&dlg] { dlg.btnCancel->click(); });
  ScriptedMessages none;
  dlg.Load();
  EXPECT_FALSE(dlg.Loading());
  EXPECT_GT(dlg.Requests(), 0);
  // How many pages arrive before the click varies, so only a range is checked. Staying under 500
  // shows that the click ended the loading, not the page limit.
  EXPECT_LT(dlg.Requests(), 500);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(none.texts().isEmpty());
}

// Members the window does not know are reported once, after the last page, in one box.
TEST(Catalogue, UnknownMembersShownOnce) {
  FakeCatalogue fake([](int p) -> QByteArray {
    if (p == 1) return R"([{"version":2.0,"circuitdata_material_db_id":"1","name":"A","function":"dielectric","rating":{"a":1}}])";
    if (p == 2) return R"([{"version":2.0,"circuitdata_material_db_id":"2","name":"B","function":"dielectric","attributes":{"odd":[1]},"rating":2}])";
    return "[]";
  });
  TdlgCircuitDataMatl dlg;
  dlg.SetBase(fake.base());
  ScriptedMessages messages;
  dlg.Load();
  // An unknown member does not cost the record: both materials are kept.
  EXPECT_EQ(dlg.Matls().Count(), 2);
  // "rating" comes on both pages, once as an object and once as a number, but gets a single line.
  // "odd" sits inside attributes and is worded accordingly.
  EXPECT_EQ(messages.texts(), QStringList{u"unknown property in material: rating\r\nunknown property in material attributes: odd"_s});
}
