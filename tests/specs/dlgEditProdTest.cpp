/*
 * Drives the product dialog through its real widgets and checks both what it shows and what it
 * leaves behind. TdlgEditProd::ModifyProduct hands the dialog to a replaceable runner, so each
 * test installs an Answer whose lambda plays the user and whose return value becomes the dialog's
 * result. The price tests start one step earlier, at OTSPriceCommand, with scripted inputs for the
 * product number and either a fake backend or the local server behind it. Session and Answer
 * change global state for their scope, so both must be alive before the dialog or command runs.
 */
#include "backend/LoggedInServerTest.h"
#include "ScopedUserFormat.h"
#include "product/FakeProductBackend.h"
#include "pricing/PriceEditorsFixture.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"
#include "pricing/dlgCrvEdit.h"
#include "pricing/dlgPriceElement.h"
#include "specs/OTSPriceCommand.h"
#include "specs/dlgEditProd.h"
#include "specs/ProdSpecSession.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecOTS.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QGroupBox>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty string when the file can't be opened, so a missing fixture shows up later as
// failed expectations on an empty product.
QString fixture(const QString& name) {
  QFile f(testDataDir() + u"/products/"_s + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// The destructor clears the session instead of restoring an earlier one, so an inner Session would
// also end the outer one.
struct Session {
  Session() { SetProdSpecSessionForTesting(ProdSpecSession{true, true, false, false, 1}); }
  ~Session() { SetProdSpecSessionForTesting(std::nullopt); }
};

// Installs a runner for one call of ModifyProduct and puts the previous one back.
struct Answer {
  explicit Answer(TdlgEditProd::Runner r) : previous(TdlgEditProd::SetRunnerForTesting(std::move(r))) {}
  ~Answer() { TdlgEditProd::SetRunnerForTesting(std::move(previous)); }
  TdlgEditProd::Runner previous;
};

// Sends key events because QLineEdit::setText does not emit textEdited as real typing does. The
// old text is selected and deleted first, so an empty text simply leaves the field cleared.
void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

// Shows the dialog, lets edit() work on it, then clicks OK or Cancel as a user would and keeps
// clicking Cancel if OK was refused.
TdlgEditProd::Runner clickAfter(std::function<void(TdlgEditProd&)> edit, bool ok) {
  // Captures by value, since the returned runner outlives this function's parameters.
  return [edit, ok](TdlgEditProd& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    edit(d);
    QTest::mouseClick(d.buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    if (d.isVisible()) d.buttons->button(QDialogButtonBox::Cancel)->click();
    return d.result();
  };
}

TEST(dlgEditProd, CaptionAndPanelsFollowTheMode) {
  Session session;
  struct Case {
    int mode;
    QString title;
    bool specsShown;
  } cases[] = {{0, u"Modify product identification of P40211"_s, false},
               {1, u"Modify product specs of P40211"_s, true},
               {2, u"Create variant of product P40211"_s, true}};
  for (const Case& c : cases) {
    TtrnProduct p(fixture(u"board-2layer.txt"_s));
    Answer answer([&](TdlgEditProd& d) {
      d.show();
      EXPECT_EQ(d.windowTitle(), c.title);
      // isVisibleTo asks whether the panel is hidden relative to the dialog, so the answer does
      // not depend on the window being exposed yet.
      EXPECT_EQ(d.spec->pnlSpecs->isVisibleTo(&d), c.specsShown) << c.mode;
      EXPECT_FALSE(d.spec->edtName->isReadOnly()) << c.mode;
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TdlgEditProd::ModifyProduct(p, c.mode));
  }
}

TEST(dlgEditProd, OkHandsBackTheEditsCancelKeepsTheText) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  Session session;
  for (const int mode : {0, 1, 2}) {
    for (const bool ok : {true, false}) {
      TtrnProduct p(fixture(u"board-2layer.txt"_s));
      const QString before = p.NVPs();
      Answer answer(clickAfter(
          [mode](TdlgEditProd& d) {
            typeInto(d.spec->edtName, u"Motor controller rev C"_s);
            // Mode 0 hides the specs panel, so there is no size field a user could type into.
            if (mode != 0) typeInto(d.spec->FrameBrd()->edtSizeX, u"120.5"_s);
          },
          ok));
      EXPECT_EQ(TdlgEditProd::ModifyProduct(p, mode), ok) << mode;
      if (ok) {
        EXPECT_EQ(p.Name(), u"Motor controller rev C"_s) << mode;
        // A variant keeps the board's size: only the specification changes.
        EXPECT_EQ(p.NVPs().contains(u"SizeX=120.5"_s), mode == 1) << mode;
        // The old size stays in two cases: in mode 0 nothing was typed, and in mode 2 the typed
        // 120.5 is dropped. Only mode 1 turns 100.0 into 120.5.
        EXPECT_EQ(p.NVPs().contains(u"SizeX=100.0"_s), mode != 1) << mode;
      } else {
        EXPECT_EQ(p.NVPs(), before) << mode;
      }
    }
  }
}

TEST(dlgEditProd, OkWithoutANameIsRefusedAndTheDialogStays) {
  Session session;
  TtrnProduct p(fixture(u"board-2layer.txt"_s));
  const QString before = p.NVPs();
  ScriptedMessages messages;
  bool stayedOpen = false;
  Answer answer([&](TdlgEditProd& d) {
    d.show();
    typeInto(d.spec->edtName, QString());
    d.buttons->button(QDialogButtonBox::Ok)->click();
    // Must be read before the Cancel click below, which closes the dialog whether or not OK was
    // refused.
    stayedOpen = d.isVisible();
    d.buttons->button(QDialogButtonBox::Cancel)->click();
    return d.result();
  });
  EXPECT_FALSE(TdlgEditProd::ModifyProduct(p, 1));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(messages.texts(), QStringList{u"You must specify a product name"_s});
  EXPECT_EQ(p.NVPs(), before);
}

// The off-the-shelf price as the server stores it: a constant, a curve and a selector.
const QString kOtsPrice =
    u"<Constant id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"0\" "
    "mid=\"3\" const=\"1.5\" /><NL>"
    "<CurvePrice id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"2\" "
    "mid=\"3\" ><NL><Curve def=\"2.0\" ><NL><Segment brk=\"50.0\" icpt=\"1.0\" lin=\"1\" slope=\"0.5\" />"
    "<NL></Curve><NL></CurvePrice><NL>"
    "<Category id=\"1\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" ><NL><CatPrice key=\"47\" ><NL>"
    "<Constant id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"0\" "
    "mid=\"3\" const=\"25.0\" /><NL></CatPrice><NL></Category><NL>"_s;

// A price administrator picks the command, names the product and reaches the element editor on
// each kind of element, the curve editor behind a curve and the selector panel; what was changed
// is stored on the server.
TEST(OTSPrice, TheCommandOpensEveryPriceEditorAndStoresTheChange) {
  Session session;
  FakeProductBackend backend;
  backend.productIds[u"O30001"_s] = 7;
  // The price uses <NL> marks instead of real line breaks, so it can be appended to the fixture as
  // a single ProductPrice line.
  backend.specs[7] = FakeProductBackend::specRow(fixture(u"ots.txt"_s) + u"\nProductPrice="_s + kOtsPrice);
  QStringList opened;
  Answer answer([&](TdlgEditProd& d) {
    d.show();
    EXPECT_EQ(d.windowTitle(), u"Modify product price of O30001"_s);
    TfraProdSpecOTS* ots = d.spec->FrameOTS();
    EXPECT_TRUE(ots->pnlPrice->isVisibleTo(&d));
    EXPECT_FALSE(ots->edtTariff->isReadOnly());
    // Only the outer elements count: Constant, CurvePrice and Category. The Constant nested in
    // CatPrice belongs to the selector and is not a top-level row.
    EXPECT_EQ(ots->elt->topLevelItemCount(), 3);
    const auto editNode = [&](int i) {
      ots->elt->setCurrentItem(ots->elt->topLevelItem(i));
      ots->EditFocused();
    };
    // Each whenShown handler is set up before the step that opens its editor; the one for the
    // curve editor is therefore nested and registered just before btnEditCurve is clicked.
    editors::whenShown<TdlgPriceElement>([&](TdlgPriceElement& dlg) {
      opened << dlg.pnlConstant->title();
      // Typed in the user's number format, while the stored price is checked further down for
      // const="2.5" with a point.
      typeInto(dlg.edtConstant, editors::userNumber("2.5"));
      QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    editNode(0);
    editors::whenShown<TdlgPriceElement>([&](TdlgPriceElement& dlg) {
      editors::whenShown<TdlgCrvEdit>([&](TdlgCrvEdit& crv) {
        opened << crv.windowTitle();
        crv.reject();
      });
      QTest::mouseClick(dlg.btnEditCurve, Qt::LeftButton);
      // The curve and selector editors are rejected, so the constant is the only element that
      // changes.
      dlg.reject();
    });
    editNode(1);
    editors::whenShown<TdlgPriceElement>([&](TdlgPriceElement& dlg) {
      // If the panel were hidden, "Selector" would be absent from the list and the comparison of
      // opened titles would fail.
      if (dlg.pnlSelector->isVisible()) opened << dlg.pnlSelector->title();
      dlg.reject();
    });
    editNode(2);
    d.buttons->button(QDialogButtonBox::Ok)->click();
    return d.result();
  });
  // The blanks around the number must be trimmed, because the backend knows the product only as
  // O30001.
  ScriptedInputs inputs({u" O30001 "_s});
  QStringList changed;
  // The first callback supplies P40211 but O30001 is typed, so the checks below also show that the
  // typed number decides which product is edited and reported.
  const DocumentRegistry::ModuleCommand command =
      OTSPriceCommand([] { return u"P40211"_s; }, [&](const QString& nr) { changed << nr; });
  EXPECT_EQ(command.right, 10);  // sales-office users only
  command.run();
  EXPECT_EQ(opened, (QStringList{u"Constant"_s, u"Tarnis Price Curve Editor"_s, u"Selector"_s}));
  // Fatal on purpose, because the next line reads updates[0].
  ASSERT_EQ(backend.updates.size(), 1);
  TtrnProduct stored(backend.updates[0]);
  EXPECT_TRUE(stored.ProdPrice().contains(u"const=\"2.5\""_s)) << stored.ProdPrice().toStdString();
  EXPECT_TRUE(stored.ProdPrice().contains(u"<Category id=\"1\""_s));
  EXPECT_EQ(changed, QStringList{u"O30001"_s});
}

TEST(OTSPrice, OtherProductsAreRefusedAndNothingIsStored) {
  Session session;
  FakeProductBackend backend;
  backend.productIds[u"P40211"_s] = 8;
  backend.specs[8] = FakeProductBackend::specRow(fixture(u"board-2layer.txt"_s));
  // Reaching this runner is itself the failure: both products have to be turned down before a
  // dialog opens.
  Answer answer([](TdlgEditProd&) {
    ADD_FAILURE() << "a board has no off-the-shelf price to edit";
    return int(QDialog::Rejected);
  });
  // One answer per run: P40211 exists but is a board, and X1 has no entry in productIds.
  ScriptedInputs inputs({u"P40211"_s, u"X1"_s});
  ScriptedMessages messages;
  const DocumentRegistry::ModuleCommand command = OTSPriceCommand({}, {});
  command.run();
  command.run();
  EXPECT_EQ(messages.texts(), (QStringList{u"Product P40211 is not an off-the-shelf product"_s,
                                           u"Product X1 was not found"_s}));
  EXPECT_TRUE(backend.updates.isEmpty());
}

}  // namespace

namespace {

// The price dialog on the off-the-shelf products the local server holds, as the office opens it
// from the main window's command: the product's description and tariff code show whole, and OK
// stores the product without asking for a description it already has.
class OTSPriceServer : public LoggedInServerTest {};

TEST_F(OTSPriceServer, TheSeededProductsShowTheirDescriptionAndOkStoresThem) {
  if (HasFatalFailure()) return;
  login(u"office"_s);
  // A fatal assertion inside a helper returns from that helper only, so the test has to stop
  // itself here.
  if (HasFatalFailure()) return;
  Session session;
  for (const QString& number : {u"100061"_s, u"610001"_s}) {
    SCOPED_TRACE(number.toStdString());
    const TtrnProduct before(dmBrowserZIV().GetProductId(number));
    ASSERT_FALSE(before.OTSText().trimmed().isEmpty()) << "the server's product has a description";
    QString shown, tariff;
    int tariffWidth = 0, tariffRoom = 0;
    Answer answer([&](TdlgEditProd& d) {
      d.show();
      TfraProdSpecOTS* ots = d.spec->FrameOTS();
      // The widgets' contents are copied into locals while the dialog is open and compared after
      // the command has returned.
      shown = ots->memText->toPlainText();
      tariff = ots->edtTariff->text();
      tariffWidth = ots->edtTariff->fontMetrics().horizontalAdvance(tariff);
      tariffRoom = ots->edtTariff->contentsRect().width() - 8;
      d.buttons->button(QDialogButtonBox::Ok)->click();
      // Closing the dialog after a refusal lets the command finish; the refusal then shows as a
      // message or as a number absent from changed.
      if (d.isVisible()) d.reject();  // OK was refused
      return d.result();
    });
    ScriptedInputs inputs({number});
    ScriptedMessages messages;
    QStringList changed;
    OTSPriceCommand({}, [&](const QString& nr) { changed << nr; }).run();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(changed, QStringList{number});
    // toPlainText separates lines with a bare \n, so the stored \r\n pairs are converted first, on
    // a copy because replace works in place.
    EXPECT_EQ(shown, QString(before.OTSText()).replace(u"\r\n"_s, u"\n"_s));
    EXPECT_EQ(tariff, before.TariffCode());
    EXPECT_GT(tariffRoom, tariffWidth) << tariff.toStdString();
    // Read from the server again, so the comparison covers what was stored and not the object the
    // dialog edited.
    const TtrnProduct after(dmBrowserZIV().GetProductId(number));
    EXPECT_EQ(after.OTSText(), before.OTSText());
  }
}

}  // namespace
