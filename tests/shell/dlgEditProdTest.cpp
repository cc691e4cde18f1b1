/*
 * Drives the product dialog through TdlgEditProd::ModifyProduct with key and mouse events, and
 * checks what ends up in the TtrnProduct. Each test opens a Session, loads a product from a text
 * fixture and installs an Answer, whose runner gets the dialog, works its controls and returns the
 * result code. ModifyProduct then answers true with the edits in the product, or false with the
 * product's text untouched.
 */
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"
#include "shell/dlgEditProd.h"
#include "specs/ProdSpecSession.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecBrd.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A file that can't be opened gives an empty string, not a failure here, so a wrong name shows up
// later in the expectations.
QString fixture(const QString& name) {
  QFile f(testDataDir() + u"/products/"_s + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Sets the session override for one test and clears it at the end of the scope, also when an
// ASSERT leaves the test early.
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

// Empties the field with Delete first: keyClicks sends nothing for an empty text, so typing alone
// could not clear a name.
void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

// Shows the dialog, lets edit() work on it, then clicks OK or Cancel as a user would and keeps
// clicking Cancel if OK was refused.
TdlgEditProd::Runner clickAfter(std::function<void(TdlgEditProd&)> edit, bool ok) {
  // Captured by value, as the runner is called after clickAfter has returned.
  return [edit, ok](TdlgEditProd& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    edit(d);
    QTest::mouseClick(d.buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    // A refused OK leaves the dialog visible; cancelling it lets the test end with a failed
    // expectation.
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
      EXPECT_EQ(d.spec->pnlSpecs->isVisibleTo(&d), c.specsShown) << c.mode;
      EXPECT_FALSE(d.spec->edtName->isReadOnly()) << c.mode;
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TdlgEditProd::ModifyProduct(p, c.mode));
  }
}

TEST(dlgEditProd, OkHandsBackTheEditsCancelKeepsTheText) {
  Session session;
  for (const int mode : {0, 1, 2}) {
    for (const bool ok : {true, false}) {
      TtrnProduct p(fixture(u"board-2layer.txt"_s));
      const QString before = p.NVPs();
      Answer answer(clickAfter(
          [mode](TdlgEditProd& d) {
            typeInto(d.spec->edtName, u"Motor controller rev C"_s);
            // Mode 0 hides the specs panel, so a size is typed only in modes 1 and 2.
            if (mode != 0) typeInto(d.spec->FrameBrd()->edtSizeX, u"120.5"_s);
          },
          ok));
      EXPECT_EQ(TdlgEditProd::ModifyProduct(p, mode), ok) << mode;
      if (ok) {
        EXPECT_EQ(p.Name(), u"Motor controller rev C"_s) << mode;
        // A variant keeps the board's size: only the specification changes.
        EXPECT_EQ(p.NVPs().contains(u"SizeX=120.5"_s), mode == 1) << mode;
        // Mode 0 never typed a size and mode 2 drops the typed 120.5, so both keep 100.0.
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
    // Must be read before the Cancel below, which closes the dialog either way.
    stayedOpen = d.isVisible();
    d.buttons->button(QDialogButtonBox::Cancel)->click();
    return d.result();
  });
  EXPECT_FALSE(TdlgEditProd::ModifyProduct(p, 1));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(messages.texts(), QStringList{u"You must specify a product name"_s});
  EXPECT_EQ(p.NVPs(), before);
}

}  // namespace
