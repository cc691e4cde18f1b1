// The part search dialog, the component editor and the pricing estimator, offscreen; searches go
// to the local server's stand-in of the component-search service.
#include "ScopedUserFormat.h"
#include "SearchFixture.h"
#include "TestPaths.h"
#include "assembly/dlgComponent.h"
#include "assembly/dlgOctopartOffers.h"
#include "assembly/fraComponent.h"
#include "board/QelFeComponent.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "widgets/OpenDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The dialogs' searches go to the stand-in through the session's client.
class WindowTest : public SearchTest {
protected:
  void SetUp() override {
    SearchTest::SetUp();
    dmOctopart().SetEndpoint(server->Url() + QStringLiteral("graphql"));
    TIniFile ini(ConfigIniPath());
    // Without a stored currency the estimator would open with a question, and the tests that use
    // this fixture script no answer to it.
    ini.WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"),
                     5);  // USD, asked once elsewhere
  }
};

QStringList childTexts(const QTreeWidgetItem* row, int column) {
  QStringList out;
  for (int i = 0; i < row->childCount(); ++i) out << row->child(i)->text(column);
  return out;
}

// Each row reads as "name=value". The empty row that the grids keep at their end gives no line, so
// the number of lines can be smaller than rowCount.
QStringList gridLines(const QTableWidget& grid) {
  return PairGridLines(grid, false);
}

// Builds an offer with a single price step starting at one piece and a minimum order of one, so
// the same unit price applies to whatever quantity a test asks for.
TOctoOffer offer(const QString& sku, int stock, double convertedPrice = 1.0) {
  TOctoOffer o;
  o.sku = sku;
  o.inventoryLevel = stock;
  o.moq = 1;
  // The price point is filled by position and depends on the member order of TOctoPricePoint. The
  // amount is written twice in the same currency, so no exchange rate enters the expected totals.
  o.prices.push_back(TOctoPricePoint{
      {}, 1, float(convertedPrice), QStringLiteral("USD"), float(convertedPrice), {}, 0});
  return o;
}

// The two flags are independent inputs: the tests use authorized sellers, brokers, and sellers
// that are neither, which stand for plain stocking distributors. The home page is derived from the
// name in lower case without blanks, so it differs from seller to seller.
TOctoPartSeller seller(const QString& name,
                       bool authorized,
                       bool broker,
                       std::vector<TOctoOffer> offers) {
  TOctoPartSeller s;
  s.company.name = name;
  s.company.homepageUrl =
      QStringLiteral("https://") + name.toLower().remove(u' ') + QStringLiteral(".example.com");
  s.isAuthorized = authorized;
  s.isBroker = broker;
  s.offers = std::move(offers);
  return s;
}

TOctoPart part(const QString& id,
               const QString& mpn,
               const QString& maker,
               std::vector<TOctoPartSeller> sellers = {}) {
  TOctoPart p;
  p.id = id;
  p.mpn = mpn;
  p.manufacturer.name = maker;
  p.slug = QStringLiteral("/part/") + mpn.toLower();
  p.sellers = std::move(sellers);
  return p;
}

// The hit count is passed separately because the service can report more matches than it returns.
// The parts were taken by value, so they can be moved into the results without touching the
// caller's.
TOctoPartResultSet resultSet(std::vector<TOctoPart> parts, int hits) {
  TOctoPartResultSet set;
  set.hits = hits;
  for (TOctoPart& p : parts) set.results.emplace_back().part = std::move(p);
  return set;
}

// Builds the component that the editor tests start from, with its text, mounting and soldering
// values filled, so that a field overwritten by mistake shows up against a known value. The
// location is in nanometres, 12.5 and -3 mm. Supplier and alternate lines have the form
// "name=number". The caller owns the component, and an editor frame is handed just the plain
// pointer.
std::unique_ptr<TQelFeComponent> component() {
  auto c = std::make_unique<TQelFeComponent>(TQelPoint{12500000, -3000000});
  c->SetDes(QStringLiteral("R7"));
  c->SetOriginal(QStringLiteral("RES 10K 1% 0603"));
  c->SetStyle(csRes);
  c->SetValue(QStringLiteral("10K"));
  c->SetManufName(QStringLiteral("Kestrel Passives"));
  c->SetManufPN(QStringLiteral("KRC0603-10K"));
  c->SetUID(QStringLiteral("70100"));
  c->SetPkgName(QStringLiteral("0603"));
  c->Suppliers() = QStringList{QStringLiteral("Northwind Components=NW-1")};
  c->Alts() = QStringList{QStringLiteral("Halden Devices=HRT0603-10K")};
  c->SetMnt(QStringLiteral("SMD"));
  c->SetHeight(0.5f);
  c->SetSldrTemp(245);
  c->SetSldrTime(30);
  c->SetSldrPass(2);
  c->SetRot(90);
  return c;
}

}  // namespace

// --- part search dialog -------------------------------------------------------------------------

TEST_F(WindowTest, PartSearchChoosesTheFirstExactPartNumberOnly) {
  TdlgComponent dlg;
  dlg.SetMode(omSupplier);
  TSearchCompRec rec;
  // Two makers carry this part number, so both rows match it exactly. Ticking is expected for the
  // first match alone, and the lower-case spelling must not stand in its way.
  rec.ManufPN = QStringLiteral("ms-opa2-so8");  // any case
  dlg.SetComp(rec);
  dlg.Search();
  QTreeWidget* tree = dlg.tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("Morrow Semiconductor"));
  EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(tree->topLevelItem(1)->checkState(0),
            Qt::Unchecked);  // the second source is not chosen
  EXPECT_EQ(dlg.selectedMpnLabel()->text(), QStringLiteral("MS-OPA2-SO8"));
  EXPECT_EQ(dlg.hitLabel()->text(), QStringLiteral("Displaying 2 of 2 matching parts"));
  // Nothing was clicked: the record takes its maker and identifier from the row that the search
  // ticked by itself.
  const TSearchCompRec result = dlg.Comp();
  EXPECT_EQ(result.ManufName, QStringLiteral("Morrow Semiconductor"));
  EXPECT_EQ(result.UID, QStringLiteral("70117"));
}

TEST_F(WindowTest, PartSearchSearchesTheTickedFieldsOnly) {
  TdlgComponent dlg;
  TSearchCompRec rec;
  rec.Value = QStringLiteral("0603");
  rec.PkgName = QStringLiteral("resistor");
  dlg.SetComp(rec);
  // Without a part number, value and package name are ticked; the part number box too, and its
  // empty text adds a blank.
  EXPECT_EQ(dlg.SearchText(), QStringLiteral("0603  resistor"));
  dlg.searchBox(4)->setChecked(false);
  // The limit bounds the rows fetched, not the number reported: the label still tells all 17
  // matches beside the 2 shown.
  dlg.limitSpin()->setValue(2);
  dlg.Search();
  EXPECT_EQ(dlg.hitLabel()->text(), QStringLiteral("Displaying 2 of 17 matching parts"));
  // With no box ticked there is no search text. The two rows of the previous search must stay, so
  // the check below tells an ignored search from one that came back empty.
  for (int i = 0; i < 6; ++i) dlg.searchBox(i)->setChecked(false);
  dlg.Search();  // nothing ticked: nothing happens
  EXPECT_EQ(dlg.tree()->topLevelItemCount(), 2);
}

// Shown with a part number, the dialog searches at once on the part number alone; without one it
// waits for "Search".
TEST_F(WindowTest, PartSearchShownWithAPartNumberSearchesItAtOnce) {
  TSearchCompRec rec;
  rec.Value = QStringLiteral("10K");
  rec.PkgName = QStringLiteral("0603");
  rec.ManufPN = QStringLiteral("ms-opa2-so8");
  {
    // Value and package name are filled too, yet the text is the part number alone, since a part
    // number takes precedence over them. The block destroys this dialog before the second one is
    // opened.
    TdlgComponent dlg;
    dlg.SetComp(rec);
    EXPECT_EQ(dlg.SearchText(), QStringLiteral("ms-opa2-so8"));
    dlg.show();
    // Handles the events that showing the dialog has queued, so that a search started by them has
    // run before the tree is looked at. The same call is made for the second dialog, where the
    // tree must stay empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.hitLabel()->text(), QStringLiteral("Displaying 2 of 2 matching parts"));
    EXPECT_EQ(dlg.selectedMpnLabel()->text(), QStringLiteral("MS-OPA2-SO8"));
  }
  rec.ManufPN.clear();
  TdlgComponent dlg;
  dlg.SetComp(rec);
  dlg.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.tree()->topLevelItemCount(), 0);
  EXPECT_EQ(dlg.SearchText(), QStringLiteral("10K  0603"));
}

TEST_F(WindowTest, PartSearchShowsServiceAndTransportFailures) {
  TdlgComponent dlg;
  TSearchCompRec rec;
  rec.ManufPN = QStringLiteral("KRC0603-10K");
  dlg.SetComp(rec);
  // Two things are needed for the token failure: the server has no new token to give, and the
  // clock stands five hours later so that the one already held counts as expired. With either
  // missing, the search could still succeed. The fixture's TearDown puts the real clock back.
  setServerToken(QString());  // the server hands out none, and the session's token has run out
  const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(5 * 3600);
  setClockForTesting([later] { return later; });
  QStringList shown;
  {
    ScriptedMessages messages;
    dlg.Search();
    // The texts are copied now because the second search adds its own message to the same list.
    // The first search accounts for two messages, the second for the third.
    shown = messages.texts();
    // Nothing is expected to listen on port 1 of the local machine, so the connection itself
    // fails. The token is made valid again first, or the search would stop at the missing token
    // and never try to connect.
    dmOctopart().SetEndpoint(QStringLiteral("http://127.0.0.1:1/graphql"));
    setServerToken(kSearchToken);
    dlg.Search();
    ASSERT_EQ(messages.texts().size(), 3);
    EXPECT_TRUE(messages.texts()[2].startsWith(
        QStringLiteral("The component-search service could not be reached: ")));
  }
  EXPECT_EQ(shown, (QStringList{QStringLiteral("User access to Nexar not yet supported"),
                                QStringLiteral("No valid Nexar API token available")}));
  EXPECT_EQ(dlg.hitLabel()->text(), QStringLiteral("Displaying 0 of 0 matching parts"));
}

TEST(PartSearchDialog, OffersStopAtTheFirstSoldOutOneAndBrokersDoNotCount) {
  TdlgComponent dlg;
  dlg.SetMode(omSupplier);
  // North's three offers have stocks of 100, 0 and 50. The listing ends at the empty one, so N3 is
  // left out although it has stock. The broker gets its row, but its 99999 pieces must not enter
  // the summary cell.
  dlg.FillTree(
      resultSet({part(QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("Kestrel"),
                      {seller(QStringLiteral("North"), true, false,
                              {offer("N1", 100), offer("N2", 0), offer("N3", 50)}),
                       seller(QStringLiteral("Quay"), false, true, {offer("Q1", 99999)}),
                       seller(QStringLiteral("Bright"), false, false, {offer("B1", 20)})})},
                1));
  const QTreeWidgetItem* row = dlg.tree()->topLevelItem(0);
  EXPECT_EQ(childTexts(row, 0),
            (QStringList{QStringLiteral("N1"), QStringLiteral("Q1"), QStringLiteral("B1")}));
  // Two sellers count, North and Bright, and 100 is North's stock; it is neither the sum of 120
  // nor the broker's figure.
  EXPECT_EQ(row->text(3), QStringLiteral("2 / 100"));
  EXPECT_TRUE(row->font(3).bold());

  // The tree is filled again after the mode change, because the offer rows are decided while it is
  // being filled.
  dlg.SetMode(omSearch);  // no suppliers panel: no offer rows
  dlg.FillTree(resultSet({part(QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("Kestrel"),
                               {seller(QStringLiteral("North"), true, false, {offer("N1", 100)})})},
                         1));
  EXPECT_EQ(dlg.tree()->topLevelItem(0)->childCount(), 0);
  EXPECT_TRUE(dlg.Comp().Suppliers.isEmpty());
  // Supplier lines brought in are not handed back while the panel is not shown.
  TSearchCompRec rec;
  rec.Suppliers = QStringList{QStringLiteral("North=N1")};
  dlg.SetComp(rec);
  EXPECT_TRUE(dlg.Comp().Suppliers.isEmpty());
  dlg.SetMode(omSupplier);
  // The lines given in search-only mode were held back, not lost: switching to the mode with the
  // panel returns them without another SetComp.
  EXPECT_EQ(dlg.Comp().Suppliers, QStringList{QStringLiteral("North=N1")});
}

// Cells matching the edits are bold (any case); the identifier icon shows only outside the
// search-only mode, for a record with an identifier or a chosen part.
TEST(PartSearchDialog, MatchingCellsAreBoldAndTheIdentifierIconFollowsTheMode) {
  TdlgComponent dlg;
  TSearchCompRec rec;
  rec.Value = QStringLiteral("10K");
  rec.ManufName = QStringLiteral("kestrel");
  rec.ManufPN = QStringLiteral("p1");
  rec.UID = QStringLiteral("70100");
  dlg.SetMode(omSearch);
  dlg.SetComp(rec);
  // The dialog is never shown in this test, so isVisible would be false for each widget; isHidden
  // tells whether the icon itself was switched off.
  EXPECT_TRUE(dlg.uidIcon()->isHidden());
  dlg.SetMode(omSupplier);
  dlg.SetComp(rec);
  EXPECT_FALSE(dlg.uidIcon()->isHidden());
  rec.UID.clear();
  dlg.SetComp(rec);
  EXPECT_TRUE(dlg.uidIcon()->isHidden());

  // P1 agrees with the record in all three cells apart from case. P2 has the description "10K 1%",
  // which contains the value but does not equal it, so a match by containment would make its cell
  // bold and fail the test.
  TOctoPart p1 = part("1", "P1", "Kestrel");
  p1.shortDescription = QStringLiteral("10k");
  TOctoPart p2 = part("2", "P2", "Morrow");
  p2.shortDescription = QStringLiteral("10K 1%");
  dlg.FillTree(resultSet({p1, p2}, 2));
  const QTreeWidgetItem* first = dlg.tree()->topLevelItem(0);
  QTreeWidgetItem* second = dlg.tree()->topLevelItem(1);
  // caption, manufacturer, description
  for (const int column : {0, 2, 4}) {
    SCOPED_TRACE(column);
    EXPECT_TRUE(first->font(column).bold());
    EXPECT_FALSE(second->font(column).bold());
  }
  EXPECT_FALSE(dlg.uidIcon()->isHidden());  // P1 was chosen by its part number
  // Ticking P2 takes the choice away from P1, and unticking it leaves no part chosen. As the
  // record has no identifier either, the icon has nothing left to stand for.
  second->setCheckState(0, Qt::Checked);
  second->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(dlg.uidIcon()->isHidden());
  dlg.SetMode(omSearch);
  // Choosing a part still works in search-only mode, as the label shows; the mode alone keeps the
  // icon hidden.
  dlg.ChoosePart(second);
  EXPECT_TRUE(dlg.uidIcon()->isHidden());
  EXPECT_EQ(dlg.selectedMpnLabel()->text(), QStringLiteral("P2"));
}

namespace {

// The "Powered by" link and the logo beside it, in either dialog that shows them, open the
// service's home page.
void expectPoweredByOpensTheHomePage(QWidget& dlg) {
  QStringList opened;
  // Catches the address in place of starting a browser and answers true, as if it had been opened.
  // The former launcher is put back before the addresses are compared.
  const DocumentLauncher old = setDocumentLauncher([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  auto* logo = dlg.findChild<QToolButton*>(QStringLiteral("imgLogo"));
  ASSERT_TRUE(logo);
  EXPECT_FALSE(logo->icon().isNull());
  logo->click();
  QLabel* powered = nullptr;
  for (QLabel* l : dlg.findChildren<QLabel*>())
    if (l->text().startsWith(QStringLiteral("Powered by"))) powered = l;
  ASSERT_TRUE(powered);
  // The target is cut out of the label's own rich text and sent through the label's signal. This
  // way the test covers both the link written in the caption and the slot that handles it, without
  // having to hit the link with the mouse.
  emit powered->linkActivated(
      QRegularExpression(QStringLiteral("href=\"([^\"]+)\"")).match(powered->text()).captured(1));
  setDocumentLauncher(old);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("https://octopart.com"), QStringLiteral("https://octopart.com")}));
}

}  // namespace

TEST(PartSearchDialog, LogoAndLinkOpenTheHomePage) {
  TdlgComponent dlg;
  expectPoweredByOpensTheHomePage(dlg);
}

TEST(PartSearchDialog, ChoosingAnAlternateTakesItOffTheAlternates) {
  TdlgComponent dlg;
  TSearchCompRec rec;
  rec.Alts = QStringList{QStringLiteral("Halden=H1")};
  dlg.SetComp(rec);
  dlg.FillTree(resultSet({part("1", "P1", "Kestrel"), part("2", "P2", "Morrow")}, 2));
  QTreeWidgetItem* second = dlg.tree()->topLevelItem(1);
  // Column 0 of a part row holds the tick for the chosen part and column 1 the tick for an
  // alternate. Ticking the latter adds a line "maker=part number" to the grid.
  second->setCheckState(1, Qt::Checked);
  EXPECT_EQ(gridLines(*dlg.alternatesGrid()),
            (QStringList{QStringLiteral("Halden=H1"), QStringLiteral("Morrow=P2")}));
  second->setCheckState(1, Qt::Checked);  // ticked twice: still one row
  // Three rows are the two alternates and the empty row at the end.
  EXPECT_EQ(dlg.alternatesGrid()->rowCount(), 3);
  // A part cannot be primary and alternate at once, so choosing it clears its alternate tick and
  // removes its line, while the line that came with the record stays.
  dlg.ChoosePart(second);
  EXPECT_EQ(second->checkState(1), Qt::Unchecked);
  EXPECT_EQ(gridLines(*dlg.alternatesGrid()), QStringList{QStringLiteral("Halden=H1")});
  // The tick is set through the item, as a click would do, and the dialog takes it back at once
  // because this part is now the chosen one.
  second->setCheckState(1, Qt::Checked);  // the primary part is no alternate
  EXPECT_EQ(second->checkState(1), Qt::Unchecked);
  dlg.ChoosePart(dlg.tree()->topLevelItem(0));
  EXPECT_EQ(second->checkState(0), Qt::Unchecked);  // at most one part is chosen
  EXPECT_EQ(dlg.Comp().ManufPN, QStringLiteral("P1"));
}

TEST(PartSearchDialog, SuppliersTakeOfferRowsOnceAndKeepAnEmptyRow) {
  TdlgComponent dlg;
  dlg.SetMode(omSupplier);
  dlg.SetComp({});
  dlg.FillTree(resultSet({part("1", "P1", "Kestrel",
                               {seller(QStringLiteral("North"), true, false, {offer("N1", 10)})})},
                         1));
  QTreeWidgetItem* offerRow = dlg.tree()->topLevelItem(0)->child(0);
  dlg.addOfferToSuppliers(offerRow);
  // The same offer added a second time must not give a second line. The grid then has two rows,
  // the supplier and the empty one.
  dlg.addOfferToSuppliers(offerRow);
  EXPECT_EQ(gridLines(*dlg.suppliersGrid()), QStringList{QStringLiteral("North=N1")});
  EXPECT_EQ(dlg.suppliersGrid()->rowCount(), 2);
  // Row 1 is the empty row and refuses to go. Deleting row 0 afterwards removes the supplier,
  // which leaves one row and no lines.
  dlg.deleteSupplierRow(1);  // the empty last row stays
  dlg.deleteSupplierRow(0);
  EXPECT_EQ(dlg.suppliersGrid()->rowCount(), 1);
  EXPECT_TRUE(gridLines(*dlg.suppliersGrid()).isEmpty());
}

TEST(PartSearchDialog, OkWithoutAPartAsksAndReturnsAnEmptyPart) {
  TdlgComponent dlg;
  TSearchCompRec rec;
  rec.Original = QStringLiteral("RES 10K");
  rec.Size = QStringLiteral("1.6 x 0.8");
  rec.Style = csRes;
  rec.ManufPN = QStringLiteral("X");
  rec.UID = QStringLiteral("99");
  dlg.SetComp(rec);
  {
    // The answers are used in order, one for each question: the first click gets No and leaves the
    // result at 0, the second gets Yes and closes with OK. The part number "X" in the record does
    // not prevent the question, because no part was chosen in the tree.
    ScriptedMessages answers{mrNo, mrYes};
    dlg.okButton()->click();  // No keeps the dialog open
    EXPECT_EQ(dlg.result(), 0);
    dlg.okButton()->click();
    EXPECT_EQ(dlg.result(), mrOk);
    EXPECT_EQ(answers.texts().first(), QStringLiteral("You have not specified a manufacturer part "
                                                      "number.\r\nAre you sure you wish to exit?"));
  }
  // Leaving without a part returns a blank record, including the fields that the dialog had merely
  // been handed, such as the original text, the size and the style. A caller that copies the
  // result back has to reckon with that.
  const TSearchCompRec out = dlg.Comp();
  EXPECT_TRUE(out.ManufPN.isEmpty() && out.ManufName.isEmpty() && out.UID.isEmpty());
  EXPECT_TRUE(out.Original.isEmpty() && out.Size.isEmpty());
  EXPECT_EQ(out.Style, csUndef);
}

TEST(PartSearchDialog, DecliningTheTermsLeavesTheRecordAlone) {
  // The temporary ini object is gone at the end of the statement, and the stored value is what the
  // next question is decided by. It must be set to false here, as an earlier acceptance in the
  // same file would skip the question.
  TIniFile(ConfigIniPath()).WriteBool(QStringLiteral("ADM"), QStringLiteral("Terms"), false);
  TSearchCompRec rec;
  rec.ManufPN = QStringLiteral("KEEP");
  {
    ScriptedMessages answers{mrNo};
    // Refusing the terms ends Execute before any search, so this test needs no server, and the
    // caller's record comes back unchanged.
    EXPECT_EQ(TdlgComponent::Execute(rec, omSupplier, 1), mrCancel);
    EXPECT_TRUE(answers.texts().first().endsWith(
        QStringLiteral("\r\n\r\nDo you accept all of these terms and conditions?")));
  }
  EXPECT_EQ(rec.ManufPN, QStringLiteral("KEEP"));
  {
    ScriptedMessages answers{mrYes};
    EXPECT_TRUE(AcceptOctoTerms());
  }
  // No answer is scripted from here on: the acceptance given in the block above must have been
  // stored.
  ScriptedMessages none;  // accepted once: never asked again
  EXPECT_TRUE(AcceptOctoTerms());
}

// --- component editor ---------------------------------------------------------------------------

TEST(ComponentEditor, MountingTextsShowAsTheirEntries) {
  // clang-format off
  const struct { const char* stored; const char* shown; } cases[] = {
      {"SMD", "Surface mount (SMD)"}, {"smd", "Surface mount (SMD)"}, {"TH", "Through hole (PTH)"},
      {"Pressfit", "Press fit"}, {"Fiducial", "Other"}, {"", "<not specified>"}, {"Other", "Other"},
  };
  // clang-format on
  TfraComponent frame;
  // The stored text is matched without regard to case. A text that the list does not know, such as
  // "Fiducial", is shown as "Other", while an empty one is shown as not specified, so the two
  // cases remain distinct for the user.
  auto comp = component();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    comp->SetMnt(QString::fromLatin1(c.stored));
    frame.SetComp(comp.get());
    EXPECT_EQ(frame.mountingCombo()->currentText(), QString::fromLatin1(c.shown));
  }
}

// The location is read by the user: in the user's number format, whatever the program's locale.
TEST(ComponentEditor, LocationInTheUsersNumberFormat) {
  // The program locale is set to US English, which would write 12.50, and the user's format to
  // German. The commas in the expected text can therefore come from the user's format alone.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  setUserFormatForTesting(userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany)));
  TfraComponent frame;
  auto comp = component();
  frame.SetComp(comp.get());
  const QString shown = frame.locationLabel()->text();
  // Both settings are global to the test program. The text was copied first, so they can be
  // restored before the comparison.
  setUserFormatForTesting(std::nullopt);
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(shown, QStringLiteral("X = 12,50, Y = -3,00"));
}

// Each mode shows its panels and lets exactly its fields be changed; the modes follow each other
// in an order that would leave a field editable if a mode did not undo the one before.
TEST(ComponentEditor, ModesShowAndUnlockTheirFields) {
  // clang-format off
  const struct { int mode; bool inst, bom, buttons, search, rot, mpn, mnt, height, time; } cases[] = {
      // mode inst   bom    buttons search rot    mpn    mnt    height time: shown / editable
      {1, false, true,  true,  true,  false, true,  true,  true,  true},
      {4, false, false, true,  false, false, false, true,  false, false},
      {5, false, false, true,  false, false, false, false, true,  false},
      {6, false, false, true,  false, false, false, false, false, true},
      {3, true,  true,  true,  false, true,  false, false, false, false},
      {2, true,  true,  false, false, false, false, false, false, false},
      {0, false, true,  false, false, false, false, false, false, false},
  };
  // clang-format on
  TfraComponent frame;
  // One frame goes through all the modes without being rebuilt, starting with mode 1, which
  // unlocks the part number, mounting, height and soldering time. A mode that forgets to lock one
  // of these again fails in its own row of the table.
  auto comp = component();
  frame.SetComp(comp.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    frame.SetMode(c.mode);
    EXPECT_EQ(!frame.instancePanel()->isHidden(), c.inst);
    EXPECT_EQ(!frame.bomPanel()->isHidden(), c.bom);
    EXPECT_EQ(!frame.buttonPanel()->isHidden(), c.buttons);
    EXPECT_EQ(!frame.searchButton()->isHidden(), c.search);
    // The read-only state is looked at only while the panel around the field is shown, so the
    // table makes no demand on hidden fields; the same goes for the part number below.
    if (c.inst) {
      EXPECT_EQ(!frame.rotationSpin()->isReadOnly(), c.rot);
    }
    if (c.bom) {
      EXPECT_EQ(!frame.mpnEdit()->isReadOnly(), c.mpn);
    }
    // A combo box has no read-only state as the line edits and spin boxes have, so its enabled
    // state stands for being editable.
    EXPECT_EQ(frame.mountingCombo()->isEnabled(), c.mnt);
    EXPECT_EQ(!frame.heightSpin()->isReadOnly(), c.height);
    EXPECT_EQ(!frame.solderTimeSpin()->isReadOnly(), c.time);
  }
}

TEST(ComponentEditor, MountingModeWritesOnlyMountingAndAssemblyValues) {
  TfraComponent frame;
  auto comp = component();
  frame.SetComp(comp.get());
  // Mode 4 unlocks the mounting type alone. The checks after OK make sure that the values of
  // hidden or locked fields keep what the component had.
  frame.SetMode(4);
  EXPECT_TRUE(frame.bomPanel()->isHidden());
  EXPECT_TRUE(frame.mountingCombo()->isEnabled());
  EXPECT_TRUE(frame.heightSpin()->isReadOnly());
  frame.mpnEdit()->setText(QStringLiteral("CHANGED"));  // not shown in mode 4: never written
  // Index 2 is the through-hole entry: the text shown in the list is long, but the component
  // receives the short "TH".
  frame.mountingCombo()->setCurrentIndex(2);
  QSignalSpy done(&frame, &TfraComponent::OnEditDone);
  frame.OK();
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(comp->Mnt(), QStringLiteral("TH"));
  EXPECT_EQ(comp->ManufPN(), QStringLiteral("KRC0603-10K"));
  EXPECT_EQ(comp->UID(), QStringLiteral("70100"));
  EXPECT_FLOAT_EQ(comp->Height(), 0.5f);
  EXPECT_FLOAT_EQ(comp->SldrTemp(), 245.f);
  EXPECT_EQ(comp->SldrPass(), 2);
  EXPECT_FLOAT_EQ(comp->Rot(), 90.f);

  // A stored text the list does not name survives an OK that leaves the combo alone.
  comp->SetMnt(QStringLiteral("Fiducial"));
  // The combo shows "Other" for this text. Writing back what is shown would replace "Fiducial"
  // with "Other", so OK has to notice that the entry was not changed by the user.
  frame.SetComp(comp.get());
  frame.OK();
  EXPECT_EQ(comp->Mnt(), QStringLiteral("Fiducial"));
}

namespace {

// Finds the check box by its exact caption. A box reworded in the editor needs the same change in
// the calls below, as a null comes back when no caption matches.
QCheckBox* boxTitled(const QWidget& w, const QString& text) {
  for (QCheckBox* b : w.findChildren<QCheckBox*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

// Mode 3 writes the instance's rotation and its three flags, each to its own property; the design
// texts are written in mode 1; Cancel writes nothing and still reports the edit as done.
TEST(ComponentEditor, OkWritesInstanceAndDesignFieldsAndCancelWritesNothing) {
  TfraComponent frame;
  auto comp = component();
  // The flags start as the opposite of what the boxes are set to further down, so each of the
  // three properties has to change for the test to pass.
  comp->SetOkPnp(false);
  comp->SetPnP(true);
  comp->SetDNP(false);
  comp->SetFootprintName(QStringLiteral("R0603"));
  frame.SetComp(comp.get());
  frame.SetMode(3);
  frame.rotationSpin()->setValue(180.5);
  boxTitled(frame, QStringLiteral("Placement status Approved"))->setChecked(true);
  boxTitled(frame, QStringLiteral("Include in Pick and Place output"))->setChecked(false);
  boxTitled(frame, QStringLiteral("Do not place"))->setChecked(true);
  frame.OK();
  EXPECT_FLOAT_EQ(comp->Rot(), 180.5f);
  EXPECT_TRUE(comp->OkPnp());
  EXPECT_FALSE(comp->PnP());
  EXPECT_TRUE(comp->DNP());

  frame.SetMode(1);
  ASSERT_FALSE(frame.designPanel()->isHidden());
  // The edits are told apart by position alone, and findChildren follows the order in which the
  // widgets were added to their parent. Adding or moving an edit in this panel shifts the meaning
  // of the three indexes.
  const QList<QLineEdit*> design = frame.designPanel()->findChildren<QLineEdit*>();
  ASSERT_EQ(design.size(), 3);  // footprint, library name, library description
  design[0]->setText(QStringLiteral("R0603_M"));
  design[1]->setText(QStringLiteral("Passives"));
  design[2]->setText(QStringLiteral("Chip resistors"));
  frame.OK();
  EXPECT_EQ(comp->FootprintName(), QStringLiteral("R0603_M"));
  EXPECT_EQ(comp->LibName(), QStringLiteral("Passives"));
  EXPECT_EQ(comp->LibDescr(), QStringLiteral("Chip resistors"));

  // Loads the saved values again before the edits that are to be cancelled. The pointers in design
  // stay usable because the frame refills its widgets and does not rebuild them.
  frame.SetComp(comp.get());
  frame.SetMode(1);
  frame.mpnEdit()->setText(QStringLiteral("CHANGED"));
  design[0]->setText(QStringLiteral("OTHER"));
  frame.heightSpin()->setValue(3.0);
  QSignalSpy done(&frame, &TfraComponent::OnEditDone);
  frame.Cancel();
  ASSERT_EQ(done.count(), 1);
  // The signal carries an object, and its caption tells the receiver which button ended the edit.
  // OK and Cancel both report through this signal, so its arrival alone does not mean that
  // something was saved.
  EXPECT_EQ(done.at(0).at(0).value<QObject*>()->property("text").toString(),
            QStringLiteral("Cancel"));
  EXPECT_EQ(comp->ManufPN(), QStringLiteral("KRC0603-10K"));
  EXPECT_EQ(comp->FootprintName(), QStringLiteral("R0603_M"));
  // Part number, footprint and height were all changed in the widgets just before; the component
  // must still have the values of the last OK.
  EXPECT_FLOAT_EQ(comp->Height(), 0.5f);
}

// The alternates menu: the two row commands only on a row with both cells, "Allow equivalent or
// better" only while the first row holds no such entry; "Remove alternate MPN" empties the row
// and keeps it.
TEST(ComponentEditor, AlternatesMenuEnablesItsCommandsAndRemoves) {
  TfraComponent frame;
  auto comp = component();
  comp->Alts() =
      QStringList{QStringLiteral("Halden Devices=HRT0603-10K"), QStringLiteral("Morrow=MR-10K")};
  frame.SetComp(comp.get());
  frame.SetMode(1);
  // The frame is really shown here, unlike in most of these tests, because the menu is a popup and
  // the position of a row depends on a grid that has been laid out.
  frame.resize(900, 900);
  frame.show();
  QTableWidget* alts = frame.alternatesGrid();
  // Opens the menu over a row; reads the three entries' states and picks the one named.
  const auto menuAt = [&](int row, const QString& pick) {
    QList<bool> enabled;
    // The menu runs its own event loop and does not return until it is closed, so the timer is set
    // beforehand and fires while the menu is open. This is also why the references to enabled and
    // pick are still valid inside it.
    QTimer::singleShot(0, &frame, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        enabled << a->isEnabled();
        if (a->text() == pick) chosen = a;
      }
      // An empty name picks no entry: the states are noted and the menu is closed without running
      // a command. Leaving it open would block the test.
      if (!chosen) {
        menu->close();
        return;
      }
      menu->setActiveAction(chosen);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    // Sends the request directly at a point two pixels inside the wanted row, in the coordinates
    // of the grid's viewport. It returns after the menu has closed, when enabled has been filled.
    emit alts->customContextMenuRequested(QPoint(5, alts->rowViewportPosition(row) + 2));
    return enabled;
  };
  EXPECT_EQ(menuAt(1, QStringLiteral("Remove alternate MPN")), (QList<bool>{true, true, true}));
  EXPECT_EQ(gridLines(*alts), QStringList{QStringLiteral("Halden Devices=HRT0603-10K")});
  // Three rows are the first alternate, the emptied one and the free row at the end. Asked again
  // for row 1, the menu must refuse the two row commands, as there is nothing left for them to
  // work on.
  EXPECT_EQ(alts->rowCount(), 3);  // the emptied row stays
  EXPECT_EQ(menuAt(1, QString()), (QList<bool>{false, false, true}));
  frame.AllowEquivalent(true);
  // The entry is overwritten in the first row in lower case, to show that it is recognised
  // whatever its case. Row 0 has both its cells filled, so the two row commands stay available
  // while the third goes grey.
  alts->setItem(0, 1, new QTableWidgetItem(QStringLiteral("equivalent or better")));
  EXPECT_EQ(menuAt(0, QString()), (QList<bool>{true, true, false}));
}

TEST(ComponentEditor, TypingAPartNumberDropsTheIdentifier) {
  TfraComponent frame;
  auto comp = component();
  frame.SetComp(comp.get());
  frame.SetMode(1);
  EXPECT_EQ(frame.KeptUID(), QStringLiteral("70100"));
  // An OK without typing keeps the identifier, which makes sure that the loss further down comes
  // from the keystroke and not from saving.
  frame.OK();
  EXPECT_EQ(comp->UID(), QStringLiteral("70100"));
  // Keys are sent as a user would type them, which QLineEdit reports as an edit by the user;
  // setText would not be reported in that way. The identifier belonged to the old part number, so
  // it must not survive beside a new one.
  QTest::keyClicks(frame.mpnEdit(), QStringLiteral("X"));
  frame.OK();
  EXPECT_EQ(comp->ManufPN(), QStringLiteral("KRC0603-10KX"));
  EXPECT_TRUE(comp->UID().isEmpty());
}

TEST(ComponentEditor, GridsStoreWhatTheRowsHold) {
  TfraComponent frame;
  auto comp = component();
  frame.SetComp(comp.get());
  frame.SetMode(1);
  QTableWidget* supp = frame.suppliersGrid();
  // Row 1 is the free row after the one supplier. Filling any cell of it uses it up, so the grid
  // has to add another.
  supp->setItem(1, 0,
                new QTableWidgetItem(QStringLiteral("Alder Electronics")));  // no stock number
  EXPECT_EQ(supp->rowCount(), 3);  // an empty row follows at once
  QTableWidget* alts = frame.alternatesGrid();
  // The two grids treat half-filled rows differently: a supplier without a stock number is stored
  // as "Alder Electronics=", while an alternate without a part number is dropped when the
  // component is written.
  alts->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Morrow")));  // no part number
  // Called twice on purpose: the entry must be there once after both calls, and a single call with
  // false must remove it without touching the real alternate.
  frame.AllowEquivalent(true);
  frame.AllowEquivalent(true);
  frame.OK();
  EXPECT_EQ(comp->Suppliers(), (QStringList{QStringLiteral("Northwind Components=NW-1"),
                                            QStringLiteral("Alder Electronics=")}));
  EXPECT_EQ(comp->Alts(), (QStringList{QStringLiteral("Halden Devices=HRT0603-10K"),
                                       QStringLiteral("Any=Equivalent or better")}));
  frame.AllowEquivalent(false);
  frame.OK();
  EXPECT_EQ(comp->Alts(), QStringList{QStringLiteral("Halden Devices=HRT0603-10K")});
}

TEST(ComponentEditor, SelectAsPrimaryMovesTheAlternate) {
  TfraComponent frame;
  auto comp = component();
  // The primary part number is cleared first, so there is no complete former part to consider; the
  // alternate moves up and its line leaves the grid, which ends without lines.
  comp->SetManufPN(QString());
  frame.SetComp(comp.get());
  frame.SetMode(1);
  frame.SelectAsPrimary(0);
  EXPECT_EQ(frame.mpnEdit()->text(), QStringLiteral("HRT0603-10K"));
  EXPECT_EQ(frame.manufEdit()->text(), QStringLiteral("Halden Devices"));
  EXPECT_TRUE(PairGridLines(*frame.alternatesGrid(), false).isEmpty());
  frame.SelectAsPrimary(7);  // out of range: nothing
}

TEST(ComponentEditor, SearchHandOffCopiesTheChoiceAndContinues) {
  TfraComponent frame;
  auto comp = component();
  comp->SetValue(QString());
  frame.SetComp(comp.get());
  frame.SetMode(1);
  frame.SetProductID(42);
  TSearchCompRec sent;
  TOctopartMode sentMode = omPrice;
  // Takes the place of the search dialog. It notes what the editor hands over, then empties the
  // record and fills in a choice, so whatever reaches the component afterwards comes from these
  // lines and not from the values sent.
  frame.SearchRunner = [&](TSearchCompRec& rec, TOctopartMode mode, int32_t prodId) {
    sent = rec;
    sentMode = mode;
    EXPECT_EQ(prodId, 42);
    rec = {};
    // The blanks around the value and behind the maker's name are there on purpose: the component
    // must receive both texts trimmed.
    rec.Value = QStringLiteral(" 4K7 ");
    rec.PkgName = QStringLiteral("0805");
    rec.ManufName = QStringLiteral("Kestrel Passives ");
    rec.ManufPN = QStringLiteral("KRC0603-4K7");
    rec.UID = QStringLiteral("70101");
    rec.Suppliers = QStringList{QStringLiteral("Alder Electronics=ALD880001")};
    rec.Alts = QStringList{QStringLiteral("Any=Equivalent or better")};
    // This result means accept and go on: the editor writes the component without a separate OK,
    // reports the edit as done and asks for the next component.
    return mrContinue;
  };
  QSignalSpy done(&frame, &TfraComponent::OnEditDone);
  QSignalSpy next(&frame, &TfraComponent::OnGetNextComp);
  frame.OctopartSearch();
  EXPECT_EQ(sent.UID, QStringLiteral("70100"));
  EXPECT_EQ(sent.Suppliers, QStringList{QStringLiteral("Northwind Components=NW-1")});
  EXPECT_EQ(sentMode, omSupplier);
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(next.count(), 1);
  // Value and package name are only filled in when the component has none, whereas maker, part
  // number, identifier and suppliers are replaced by those of the chosen part.
  EXPECT_EQ(comp->Value(), QStringLiteral("4K7"));     // was empty: takes the returned text
  EXPECT_EQ(comp->PkgName(), QStringLiteral("0603"));  // was set: stays
  EXPECT_EQ(comp->ManufName(), QStringLiteral("Kestrel Passives"));
  EXPECT_EQ(comp->ManufPN(), QStringLiteral("KRC0603-4K7"));
  EXPECT_EQ(comp->UID(), QStringLiteral("70101"));
  EXPECT_EQ(comp->Suppliers(), QStringList{QStringLiteral("Alder Electronics=ALD880001")});
  EXPECT_TRUE(comp->OkBom());

  // The runner now clears the supplier lines in its record. In this mode the editor must disregard
  // that, or a search without the suppliers panel would wipe the stored suppliers.
  frame.SetLimitedSearch(true);  // search only: the suppliers stay as they are
  frame.SearchRunner = [&](TSearchCompRec& rec, TOctopartMode mode, int32_t) {
    sentMode = mode;
    rec.ManufPN = QStringLiteral("KRC0603-1K0");
    rec.Suppliers.clear();
    return mrOk;
  };
  frame.OctopartSearch();
  frame.OK();
  EXPECT_EQ(sentMode, omSearch);
  EXPECT_EQ(comp->Suppliers(), QStringList{QStringLiteral("Alder Electronics=ALD880001")});
  // The count is still the one from the first search: a plain OK result does not ask for the next
  // component.
  EXPECT_EQ(next.count(), 1);
}

TEST(ComponentEditor, BlankDesignatorClears) {
  TfraComponent frame;
  auto comp = component();
  frame.SetComp(comp.get());
  // The designator is blanked behind the frame's back, and the frame learns of it when the same
  // component is set again. Blanks alone count as no designator, so the frame lets go of the
  // component, empties its fields and falls back to mode 0.
  comp->SetDes(QStringLiteral("  "));
  frame.SetComp(comp.get());
  EXPECT_EQ(frame.Comp(), nullptr);
  EXPECT_TRUE(frame.mpnEdit()->text().isEmpty());
  EXPECT_EQ(frame.Mode(), 0);
  frame.OctopartSearch();  // without a component: nothing
}

// --- pricing estimator --------------------------------------------------------------------------

namespace {

// One part with one offer per extended price (10 per board), every seller authorized.
std::vector<TOctoPart> pricedPart(const std::vector<double>& extended) {
  // The callers ask for ten pieces per board and one board, so dividing by ten makes each seller's
  // line come to the extended price given. The stock of 1000 is ample for that, and the numbered
  // names keep the sellers apart.
  std::vector<TOctoPartSeller> sellers;
  int i = 0;
  for (const double e : extended) {
    ++i;
    sellers.push_back(seller(QStringLiteral("Seller %1").arg(i), true, false,
                             {offer(QStringLiteral("S%1").arg(i), 1000, e / 10)}));
  }
  return {part(QStringLiteral("70100"), QStringLiteral("KRC0603-10K"), QStringLiteral("Kestrel"),
               std::move(sellers))};
}

// The price is also kept as a whole number of ten-thousandths under the column's second user role:
// 9.00 is stored as 90000. Comparing this avoids both rounding and the user's number format.
qlonglong priceTag(const QTreeWidgetItem* row) {
  return row->data(3, Qt::UserRole + 1).toLongLong();
}

}  // namespace

TEST_F(WindowTest, EstimatorMethodsAverageTheLowestPrices) {
  // clang-format off
  const struct { std::vector<double> extended; TdlgOctopartOffers::Method method; qlonglong tag; const char* text; } cases[] = {
      {{10, 12, 9, 30, 11},     TdlgOctopartOffers::mLowest,  90000,  "9,00"},
      {{10, 12, 9, 30, 11},     TdlgOctopartOffers::mLowest3, 100000, "10,00"},
      {{10, 12, 9, 30, 11},     TdlgOctopartOffers::mLowest5, 144000, "14,40"},
      {{10, 12, 9, 30, 11},     TdlgOctopartOffers::mAll,     144000, "14,40"},
      {{10, 12, 9, 30, 11, 19}, TdlgOctopartOffers::mLowest5, 122000, "12,20"},
      {{10, 12, 9, 30, 11, 19}, TdlgOctopartOffers::mAll,     151667, "15,17"},
      {{10, 0.00001},           TdlgOctopartOffers::mAll,     100000, "10,00"},  // rounds to nothing: not counted
  };
  // clang-format on
  const ScopedUserFormat german(ScopedUserFormat::german());  // prices in the user's format
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // With prices of 9, 10, 11, 12 and 30, the lowest three average 30 / 3 = 10 and all five 72 /
    // 5 = 14.40. Adding 19 as a sixth makes the lowest five 61 / 5 = 12.20 and all six 91 / 6 =
    // 15.1667, which is shown as 15,17.
    TdlgOctopartOffers dlg;
    const std::vector<TOctoPart> parts = pricedPart(c.extended);
    // Stands in for the call to the service, and also checks what the estimator asks for. It must
    // be set before SetCompList, which fetches the parts and prices them.
    dlg.PartsSource = [&](const QString& ids, int32_t, const TOctoArgs& args) {
      EXPECT_EQ(ids, QStringLiteral("70100"));
      EXPECT_EQ(args.country, QStringLiteral("NO"));
      return parts;
    };
    dlg.SetQuantities(QString());
    dlg.SetMethod(c.method);
    // Each line reads "id=name|count per board". The empty quantity text above means one board, so
    // the total equals the price of this single line.
    dlg.SetCompList(QStringLiteral("70100=KRC0603-10K|10"));
    const QTreeWidgetItem* row = dlg.tree()->topLevelItem(0);
    EXPECT_EQ(priceTag(row), c.tag);
    EXPECT_EQ(row->text(3), QString::fromLatin1(c.text));
    EXPECT_EQ(dlg.totalText()->text(), QString::fromLatin1(c.text));
  }
}

TEST_F(WindowTest, EstimatorPricesForTheFirstOfTheCallersQuantities) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  TdlgOctopartOffers dlg;
  std::vector<TOctoPart> one = {part(
      QStringLiteral("70100"), QStringLiteral("KRC0603-10K"), QStringLiteral("Kestrel"),
      {seller(QStringLiteral("North"), true, false, {offer(QStringLiteral("N1"), 5000, 1.5)})})};
  dlg.PartsSource = [&](const QString&, int32_t, const TOctoArgs&) { return one; };
  // The entry that is no number is left out, which gives two choices. With a list supplied, the
  // field for a free quantity is hidden.
  dlg.SetQuantities(QStringLiteral("10, x, 100"));
  dlg.SetCompList(QStringLiteral("70100=KRC0603-10K|2"));
  QComboBox* qty = dlg.quantityCombo();
  EXPECT_EQ(qty->count(), 2);
  EXPECT_EQ(qty->currentText(), QStringLiteral("10"));
  EXPECT_TRUE(dlg.quantityEdit()->isHidden());
  const QTreeWidgetItem* row = dlg.tree()->topLevelItem(0);
  EXPECT_EQ(row->text(2), QStringLiteral("20"));  // 10 boards x 2 per board
  EXPECT_EQ(row->child(0)->text(3), QStringLiteral("30.00"));
  // Twenty pieces at 1.50 make 30.00 for the run, which is 3.00 for each of the 10 boards.
  EXPECT_EQ(dlg.unitText()->text(), QStringLiteral("3.00"));
  EXPECT_EQ(dlg.Summary(), QStringLiteral("USD 30.00 for 10 boards"));
  // A change of quantity must reprice at once: 100 boards x 2 pieces x 1.50 = 300.00.
  qty->setCurrentIndex(1);
  EXPECT_EQ(dlg.Summary(), QStringLiteral("USD 300.00 for 100 boards"));
  dlg.CheckSuppliers(TdlgOctopartOffers::scNone);  // no ticked supplier: no price
  EXPECT_EQ(dlg.tree()->topLevelItem(0)->text(3), QStringLiteral("No price"));
  EXPECT_EQ(dlg.Total(), 0.0);
}

TEST(PricingEstimator, CurrencyIsAskedOnceAndCancelMeansUsd) {
  // A stored -1 stands for a currency that was never chosen, which brings up the question. It is
  // written first because other tests put a currency into the same file.
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"), -1);
  {
    // Cancelling falls back to USD for this dialog without settling the matter: the next dialog in
    // this test asks again.
    ScriptedMessages answers{mrCancel};
    TdlgOctopartOffers dlg;
    EXPECT_EQ(dlg.Currency(), QStringLiteral("USD"));
    ASSERT_EQ(answers.requests().size(), 1u);
    EXPECT_EQ(answers.requests()[0].caption, QStringLiteral("Select currency"));
    EXPECT_EQ(answers.requests()[0].buttons.size(), 7);
  }
  {
    // The currencies are offered as command buttons numbered from mrFirstCommand, so the fifth of
    // them is EUR here. Reordering the list in the dialog would change what this answer picks.
    ScriptedMessages answers{mrFirstCommand + 4};
    TdlgOctopartOffers dlg;
    EXPECT_EQ(dlg.Currency(), QStringLiteral("EUR"));
    dlg.reject();  // closing stores the choice
  }
  ScriptedMessages none;
  TdlgOctopartOffers again;
  EXPECT_EQ(again.Currency(), QStringLiteral("EUR"));
}

TEST_F(WindowTest, EstimatorListsPartsTheServiceDoesNotKnow) {
  TdlgOctopartOffers dlg;
  dlg.SetProductID(9101);
  // The four lines cover four fates: a part not linked to the service, a known part, an id that
  // the service does not know, and a line without an id, which is dropped. The first and the third
  // end up together under the heading for parts not found.
  dlg.SetCompList(QStringLiteral(
      "NoUID-0007=Resistor 10K|4\r\n70100=KRC0603-10K|2\r\nnosuch=Mystery part|1\r\n=ignored|1"));
  QTreeWidget* tree = dlg.tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  const QTreeWidgetItem* found = tree->topLevelItem(0);
  EXPECT_EQ(found->text(0), QStringLiteral("KRC0603-10K"));
  EXPECT_NE(found->text(3), QStringLiteral("No price"));
  for (int i = 0; i < found->childCount(); ++i)  // only the authorized sellers are ticked at first
    EXPECT_TRUE(found->child(i)->text(1) == u"Northwind Components" ||
                found->child(i)->text(1) == u"Alder Electronics");
  const QTreeWidgetItem* missing = tree->topLevelItem(1);
  EXPECT_EQ(missing->text(0), QStringLiteral("Parts not found:"));
  // The heading row counts the missing parts, two of them, while its children show the number
  // needed per board.
  EXPECT_EQ(missing->text(2), QStringLiteral("2"));
  EXPECT_EQ(childTexts(missing, 0),
            (QStringList{QStringLiteral("Resistor 10K"), QStringLiteral("Mystery part")}));
  EXPECT_EQ(childTexts(missing, 2), (QStringList{QStringLiteral("4"), QStringLiteral("1")}));
  EXPECT_EQ(tree->headerItem()->text(3), QStringLiteral("Price (USD)"));
  // The text goes to the clipboard and is returned as well. Lines end in carriage return and line
  // feed and columns are separated by tabs, the form a spreadsheet takes when pasting.
  const QString copied = dlg.CopyTree();
  EXPECT_TRUE(copied.startsWith(QStringLiteral("Line type\tManuf part # / SKU\t")));
  EXPECT_TRUE(copied.contains(QStringLiteral("\r\nAuth Distributor\tNW-")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
  // Logged: only the query of the known parts.
  EXPECT_EQ(loggedParts(9101), 1);
}

// A part not linked yet is not searched for, even when its query names a part the service knows:
// it stays under "Parts not found:" and adds nothing to the linked line of that part.
TEST_F(WindowTest, EstimatorLeavesUnlinkedPartsUnpriced) {
  TdlgOctopartOffers dlg;
  dlg.SetProductID(9102);
  dlg.SetCompList(QStringLiteral("NoUID-0001=Maker KRC0603-10K|3\r\n70100=KRC0603-10K|2\r\nNoUID-0002=Resistor 10K|4"));
  QTreeWidget* tree = dlg.tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  const QTreeWidgetItem* found = tree->topLevelItem(0);
  EXPECT_EQ(found->text(0), QStringLiteral("KRC0603-10K"));
  // Two pieces, not five: the three of the unlinked line must not be added, although its text
  // contains the same part number.
  EXPECT_EQ(found->text(2), QStringLiteral("2"));
  const QTreeWidgetItem* missing = tree->topLevelItem(1);
  EXPECT_EQ(missing->text(0), QStringLiteral("Parts not found:"));
  EXPECT_EQ(childTexts(missing, 0), (QStringList{QStringLiteral("Maker KRC0603-10K"), QStringLiteral("Resistor 10K")}));
  EXPECT_EQ(childTexts(missing, 2), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
}

namespace {

// One part sold by an authorized distributor (3.00 each), a stocking distributor (5.00) and a
// broker (1.00), ten per board.
std::vector<TOctoPart> threeSellerPart(const QString& tag) {
  return {part(QStringLiteral("70100"), QStringLiteral("KRC0603-10K"), QStringLiteral("Kestrel"),
               {seller(QStringLiteral("Auth ") + tag, true, false, {offer(QStringLiteral("A"), 100, 3.0)}),
                seller(QStringLiteral("Stock ") + tag, false, false, {offer(QStringLiteral("S"), 100, 5.0)}),
                seller(QStringLiteral("Broker ") + tag, false, true, {offer(QStringLiteral("B"), 100, 1.0)})})};
}

}  // namespace

// The supplier commands tick exactly their class of sellers, and the total follows the ticks.
TEST(PricingEstimator, SupplierCommandsTickTheirClassAndReprice) {
  ScriptedMessages none;
  // A stored currency prevents the opening question, for which no answer is scripted.
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"), 5);
  TdlgOctopartOffers dlg;
  const std::vector<TOctoPart> parts = threeSellerPart(QStringLiteral("Cmd"));
  dlg.PartsSource = [&](const QString&, int32_t, const TOctoArgs&) { return parts; };
  dlg.SetQuantities(QString());
  dlg.SetMethod(TdlgOctopartOffers::mAll);
  dlg.SetCompList(QStringLiteral("70100=KRC0603-10K|10"));
  QTreeWidget* supp = dlg.supplierList();
  ASSERT_EQ(supp->topLevelItemCount(), 3);
  const auto ticked = [&] {
    QStringList out;
    for (int i = 0; i < supp->topLevelItemCount(); ++i)
      if (supp->topLevelItem(i)->checkState(0) == Qt::Checked) out << supp->topLevelItem(i)->text(0).section(u' ', 0, 0);
    return out;
  };
  // clang-format off
  const struct { TdlgOctopartOffers::SupplierCheck cmd; QStringList ticked; double total; } kCases[] = {
    {TdlgOctopartOffers::scAll,        {"Auth", "Stock", "Broker"}, 30.0},  // (30 + 50 + 10) / 3
    {TdlgOctopartOffers::scAuthorized, {"Auth"},                    30.0},
    {TdlgOctopartOffers::scNoBrokers,  {"Auth", "Stock"},           40.0},
    {TdlgOctopartOffers::scSelected,   {"Broker"},                  10.0},
    {TdlgOctopartOffers::scNone,       {},                          0.0},
  };
  // clang-format on
  supp->setCurrentItem(supp->topLevelItem(2));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ticked.join(u',').toStdString());
    // Each command replaces the ticks left by the one before instead of adding to them. For ten
    // pieces the sellers cost 30, 50 and 10, so leaving out the broker gives (30 + 50) / 2 = 40,
    // and with no seller ticked the total is 0.
    dlg.CheckSuppliers(c.cmd);
    EXPECT_EQ(ticked(), c.ticked);
    EXPECT_DOUBLE_EQ(dlg.Total(), c.total);
  }
}

// Closing keeps the method and every supplier's tick under its name with blanks as "_".
TEST(PricingEstimator, ClosingStoresMethodAndTicks) {
  ScriptedMessages none;
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"), 5);
  const std::vector<TOctoPart> parts = threeSellerPart(QStringLiteral("Kept Ltd"));
  {
    TdlgOctopartOffers dlg;
    dlg.PartsSource = [&](const QString&, int32_t, const TOctoArgs&) { return parts; };
    dlg.SetCompList(QStringLiteral("70100=KRC0603-10K|1"));
    dlg.SetMethod(TdlgOctopartOffers::mLowest5);
    dlg.CheckSuppliers(TdlgOctopartOffers::scNoBrokers);
    // Closing is what stores the method and the ticks. The file is read after the block, when the
    // dialog is gone as well.
    dlg.reject();
  }
  const TIniFile ini(ConfigIniPath());
  // The fallback given in each read differs from the value expected, so a key that was never
  // written fails the test instead of passing by chance. The tag "Kept Ltd" has a blank in it to
  // cover the change to an underscore.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("ADM"), QStringLiteral("Method"), -1), 2);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Octopart"), QStringLiteral("Auth_Kept_Ltd"), false));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Octopart"), QStringLiteral("Stock_Kept_Ltd"), false));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Octopart"), QStringLiteral("Broker_Kept_Ltd"), true));
  // The next estimator opens with them.
  TdlgOctopartOffers again;
  again.PartsSource = [&](const QString&, int32_t, const TOctoArgs&) { return parts; };
  again.SetCompList(QStringLiteral("70100=KRC0603-10K|1"));
  ASSERT_EQ(again.supplierList()->topLevelItemCount(), 3);
  // The stocking distributor is the telling one: by default only authorized sellers are ticked, so
  // its tick can come from the stored settings alone.
  EXPECT_EQ(again.supplierList()->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(again.supplierList()->topLevelItem(2)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(again.tree()->topLevelItem(0)->text(2), QStringLiteral("1"));
}

// The count per board: a part named on two lines counts both; a part that came back under another
// id is found by its older id.
TEST(PricingEstimator, CountsPerBoardByIdAndOlderId) {
  ScriptedMessages none;
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"), 5);
  const ScopedUserFormat pointFormat{UserFormatSettings{}};
  std::vector<TOctoPart> parts = threeSellerPart(QStringLiteral("Count"));
  TdlgOctopartOffers dlg;
  // The source refers to parts and does not copy it, so the change of id made further down is what
  // the next SetCompList receives.
  dlg.PartsSource = [&](const QString&, int32_t, const TOctoArgs&) { return parts; };
  dlg.SetQuantities(QStringLiteral("2"));
  // Two lines with the same id become one row, whose count is the sum of both.
  dlg.SetCompList(QStringLiteral("70100=KRC0603-10K|2\r\n70100=KRC0603-10K|3"));
  EXPECT_EQ(dlg.tree()->topLevelItem(0)->text(2), QStringLiteral("10"));  // 2 boards x (2 + 3)
  ASSERT_EQ(dlg.tree()->topLevelItemCount(), 1);

  parts.front().id = QStringLiteral("new-id");
  // The part now comes back under an id that the list does not contain. Its count is then looked
  // up by the older id, giving 2 boards x 4 = 8 instead of a part without a count.
  parts.front().v3uid = QStringLiteral("70100");
  dlg.SetCompList(QStringLiteral("70100=KRC0603-10K|4"));
  EXPECT_EQ(dlg.tree()->topLevelItem(0)->text(2), QStringLiteral("8"));
}

TEST(PricingEstimator, LogoAndLinkOpenTheHomePage) {
  ScriptedMessages none;
  TIniFile(ConfigIniPath()).WriteInteger(QStringLiteral("ADM"), QStringLiteral("Currency"), 5);
  TdlgOctopartOffers dlg;
  expectPoweredByOpensTheHomePage(dlg);
}

// --- pictures -----------------------------------------------------------------------------------

// The three windows filled from the stand-in, left in the build folder for a look (run it under
// xvfb-run with QT_QPA_PLATFORM=xcb for pictures of a real X server).
TEST_F(WindowTest, PicturesOfTheWindowsFilledFromTheStandIn) {
  // Waits until the window is really on screen, then a little longer for painting to finish,
  // before taking the picture. A file of the same name from an earlier run is replaced.
  const auto save = [](QWidget& w, const char* name) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    const QString path = testOutputDir() + QStringLiteral("/") + QLatin1String(name);
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
  };
  TdlgComponent search;
  search.SetMode(omSupplier);
  TSearchCompRec rec;
  rec.Original = QStringLiteral("IC OPAMP DUAL SO8");
  rec.Size = QStringLiteral("4.9 x 3.9 mm");
  rec.Style = csIC;
  rec.Value = QStringLiteral("Dual op amp");
  rec.ManufPN = QStringLiteral("MS-OPA2-SO8");
  rec.PkgName = QStringLiteral("SO-8");
  rec.Alts = QStringList{QStringLiteral("Halden Devices=MS-OPA2-SO8")};
  search.SetComp(rec);
  search.Search();
  // Makes sure that the search was answered before a picture is taken, as an empty tree would also
  // save without an error.
  ASSERT_EQ(search.tree()->topLevelItemCount(), 2);
  save(search, "assembly-part-search.png");

  TfraComponent frame;
  auto comp = component();
  comp->SetFootprintName(QStringLiteral("R_0603_1608Metric"));
  comp->SetLibName(QStringLiteral("Resistors"));
  frame.SetComp(comp.get());
  frame.SetMode(1);
  frame.resize(520, 980);
  EXPECT_FALSE(frame.bomPanel()->isHidden());
  save(frame, "assembly-component-editor.png");

  TdlgOctopartOffers offers;
  offers.SetProductID(9201);
  offers.SetQuantities(QStringLiteral("10, 100"));
  // Five linked parts and one that is not linked, with different counts per board, so the picture
  // shows priced rows as well as the heading for parts not found. That makes the six top-level
  // rows checked below.
  offers.SetCompList(QStringLiteral(
      "70100=KRC0603-10K|12\r\n70109=KCC0603-104K|20\r\n70117=MS-OPA2-SO8|2\r\n"
      "70119=MS-LDO33-SOT23|1\r\n70120=BW-MCU32-QFN48|1\r\nNoUID-0007=Crystal 16 MHz|1"));
  offers.tree()->expandAll();
  EXPECT_EQ(offers.tree()->topLevelItemCount(), 6);
  EXPECT_GT(offers.Total(), 0);
  save(offers, "assembly-pricing-estimator.png");
}
