#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "specs/DescriptionLinks.h"
#include "specs/fraProdSpecOTS.h"
#include "widgets/OpenDocument.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The editor answers OK without a window; the frame keeps what it was given.
struct OkEditor {
  OkEditor() : previous(TfraProdSpecOTS::SetElementEditor([](TtrnPriceElement&, bool) { return true; })) {}
  ~OkEditor() { TfraProdSpecOTS::SetElementEditor(std::move(previous)); }
  TfraProdSpecOTS::ElementEditor previous;
};

const QString kTwoConstraints =
    u"<Constraint id=\"10\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" />\r\n"
    "<Constraint id=\"20\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" />\r\n"_s;

void loadOts(TfraProdSpecOTS& f, TtrnProduct& p, bool ostrel, bool editable) {
  f.SetOstrelMode(ostrel);
  f.SetProduct(&p);
  f.EnableProductControls(editable);
}

}  // namespace

TEST(ProdSpecOTS, LoadsAndWritesTheKindsFields) {
  TfraProdSpecOTS f;
  TtrnProduct conn;
  conn.SetProdTypeID(35);
  conn.SetStyleID(12);
  conn.SetStyleName(u"Pin header"_s);
  conn.SetOTSCategory(u"not shown"_s);
  conn.SetOTSText(u"Header,  see https://example.com/hdr\r\n  Pins:\t10"_s);
  conn.SetProdPrice(kTwoConstraints);
  conn.SetTariffCode(u"85366990"_s);
  loadOts(f, conn, false, true);
  EXPECT_EQ(f.lblStyle->text(), u"Connector style"_s);
  EXPECT_EQ(f.edtStyle->text(), u"Pin header"_s);
  EXPECT_TRUE(f.memText->toHtml().contains(u"href=\"https://example.com/hdr\""_s));
  EXPECT_FALSE(f.edtPkgQty->isVisibleTo(&f));  // 0 outside ostrel mode
  EXPECT_FALSE(f.pnlPrice->isVisibleTo(&f));
  f.edtStyle->setText(u"Straight header"_s);
  conn.SetProdPrice(QString());
  conn.SetTariffCode(QString());
  f.Product();
  EXPECT_EQ(conn.StyleName(), u"Straight header"_s);
  EXPECT_EQ(conn.StyleID(), 12);
  EXPECT_EQ(conn.OTSText(), u"Header,  see https://example.com/hdr\r\n  Pins:\t10"_s);  // blanks kept
  // Outside ostrel mode the price and tariff stay as the product had them.
  EXPECT_EQ(conn.ProdPrice(), QString());
  EXPECT_EQ(conn.TariffCode(), QString());

  TtrnProduct esd;
  esd.SetProdTypeID(33);
  esd.SetOTSCategory(u"Wrist straps"_s);
  esd.SetStyleName(u"keep"_s);
  esd.SetOTSText(u"Strap"_s);
  loadOts(f, esd, true, true);
  EXPECT_EQ(f.lblStyle->text(), u"Subcategory"_s);
  EXPECT_FALSE(f.mnuAddConn->isVisible());
  EXPECT_TRUE(f.edtPkgQty->isVisibleTo(&f));  // shown in ostrel mode
  EXPECT_TRUE(f.pnlPrice->isVisibleTo(&f));
  f.edtStyle->setText(u"Mats"_s);
  f.Product();
  EXPECT_EQ(esd.OTSCategory(), u"Mats"_s);
  EXPECT_EQ(esd.StyleName(), u"keep"_s);

  // Stencil frames and software keep the tariff code read-only.
  for (int type : {31, 32}) {
    TtrnProduct p;
    p.SetProdTypeID(type);
    loadOts(f, p, true, true);
    EXPECT_TRUE(f.edtTariff->isReadOnly()) << type;
    EXPECT_FALSE(f.edtWt->isReadOnly());
    EXPECT_EQ(f.pnlSize->isVisibleTo(&f), type == 32);
  }

  // An empty description refuses the save.
  TtrnProduct empty;
  empty.SetProdTypeID(30);
  loadOts(f, empty, true, true);
  ScriptedMessages messages;
  EXPECT_FALSE(f.CanSave());
  EXPECT_EQ(messages.texts(), QStringList{u"You must specify a product description"_s});
  // The box the message means is labelled so.
  const QLabel* label = nullptr;
  for (const QLabel* l : f.findChildren<QLabel*>())
    if (l->buddy() == f.memText) label = l;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), u"Product description"_s);
}

TEST(ProdSpecOTS, TariffCodeShowsWhole) {
  // The program's font, larger than the offscreen default: a fixed 140-pixel edit showed the end
  // of the code only.
  const QFont before = QApplication::font();
  const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
  QFont large = before;
  large.setPointSize(18);
  QApplication::setFont(large);
  // A code alone; a connector's code as the product reads it back, with its kind; the fixed codes
  // of software and stencil frames, which the frame shows read-only.
  // clang-format off
  const struct { int32_t type; const char* nvps; } kCases[] = {
      {35, "TariffCode=85 36 69 30 00"},
      {35, ""},
      {31, ""},
      {32, ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.nvps);
    TfraProdSpecOTS f;
    TtrnProduct p(u"ProductTypeID=%1\r\n"_s.arg(c.type) + QString::fromLatin1(c.nvps));
    loadOts(f, p, true, true);
    f.resize(100, 500);  // a narrow frame: the layout gives the edit no more than its minimum
    f.show();
    ASSERT_TRUE(f.edtTariff->isVisible());
    ASSERT_FALSE(f.edtTariff->text().isEmpty());
    // The edit shows all of the code, not its last digits ("9 30 00") nor the start of its kind.
    const int textWidth = f.edtTariff->fontMetrics().horizontalAdvance(f.edtTariff->text());
    EXPECT_GT(f.edtTariff->contentsRect().width() - 8, textWidth) << f.edtTariff->text().toStdString();
  }
}

TEST(ProdSpecOTS, PriceTreeMenuInOstrelMode) {
  OkEditor ok;
  TfraProdSpecOTS f;
  int changes = 0;
  QObject::connect(&f, &ProdSpecTypeFrame::OnProdChange, [&] { ++changes; });
  TtrnProduct p;
  p.SetProdTypeID(35);
  p.SetOTSText(u"Header"_s);
  p.SetProdPrice(kTwoConstraints);
  loadOts(f, p, true, true);
  EXPECT_EQ(changes, 0);  // loading reports nothing
  ASSERT_EQ(f.elt->topLevelItemCount(), 2);
  EXPECT_TRUE(f.mnuAddConn->isVisible());  // a connector's RMB commands
  EXPECT_TRUE(f.mnuEditConn->isVisible());

  // A new constant goes directly after the focused first element.
  f.elt->setCurrentItem(f.elt->topLevelItem(0));
  f.UpdatePopup();
  EXPECT_TRUE(f.mnuAddMenu->isEnabled());
  EXPECT_FALSE(f.mnuExtractMenu->isEnabled());
  f.AddNew(TPriceKind::Constant);
  ASSERT_EQ(f.Price().Count(), 3);
  EXPECT_EQ(f.Price()[0]->FParamID, 10);
  EXPECT_EQ(PriceKindOf(*f.Price()[1]), TPriceKind::Constant);
  EXPECT_EQ(f.Price()[2]->FParamID, 20);
  EXPECT_EQ(changes, 1);

  // Connector price in RMB: a number in the user's format, asked again until it is one.
  UserFormatSettings de = userFormat();
  de.DecimalSeparator = u',';
  setUserFormatForTesting(de);
  {
    ScriptedInputs inputs({u"zwei"_s, u"2,5"_s});
    f.elt->setCurrentItem(f.elt->topLevelItem(1));
    f.AddConnectorPrice();
    EXPECT_EQ(inputs.textRequests().size(), 2u);
    EXPECT_EQ(inputs.textRequests()[0].prompt, u"Price for 1000 pcs in RMB"_s);
  }
  ASSERT_EQ(f.Price().Count(), 4);
  auto* curve = dynamic_cast<TtrnPriceCurve*>(f.Price()[2]);
  ASSERT_NE(curve, nullptr);
  EXPECT_FLOAT_EQ(curve->FCurve.FDefVal, 0.00325f);
  EXPECT_EQ(f.elt->currentItem(), f.elt->topLevelItem(2));
  {
    ScriptedInputs inputs({u"4"_s});
    f.ModifyConnectorPrice();
    EXPECT_EQ(inputs.textRequests()[0].value, u"2,5"_s);  // offered back as entered
  }
  EXPECT_FLOAT_EQ(curve->FCurve.FSegments[0].FIntercept, 5.2f);
  setUserFormatForTesting(std::nullopt);

  // Into a selector as its else branch; extracting offers only "Else".
  {
    ScriptedInputs inputs({u"x"_s, u""_s});
    f.elt->setCurrentItem(f.elt->topLevelItem(1));
    f.ConvertTo(TPriceKind::Selector);
  }
  QTreeWidgetItem* sel = f.elt->topLevelItem(1);
  ASSERT_EQ(sel->childCount(), 1);
  EXPECT_TRUE(sel->child(0)->text(0).startsWith(u"Else: "_s));
  f.elt->setCurrentItem(sel->child(0));
  f.UpdatePopup();
  EXPECT_FALSE(f.mnuEdit->isEnabled());  // children are views only
  EXPECT_TRUE(f.mnuView->isEnabled());
  f.elt->setCurrentItem(sel);
  f.UpdatePopup();
  ASSERT_EQ(f.mnuExtract->actions().size(), 1);
  EXPECT_EQ(f.mnuExtract->actions()[0]->text(), u"Else"_s);
  EXPECT_FALSE(f.mnuConvertMenu->isEnabled());
  f.mnuExtract->actions()[0]->trigger();
  EXPECT_EQ(PriceKindOf(*f.Price()[1]), TPriceKind::Constant);

  // Delete asks with the node's caption.
  {
    ScriptedMessages messages({mrYes});
    f.elt->setCurrentItem(f.elt->topLevelItem(0));
    f.DeleteFocused();
    EXPECT_TRUE(messages.texts()[0].startsWith(u"Are you sure you wish to delete "_s));
  }
  EXPECT_EQ(f.Price().Count(), 3);
  f.Product();
  TtrnPriceElementList back;
  ReadPriceElements(p.ProdPrice(), back);
  EXPECT_EQ(back.Count(), 3);
  EXPECT_EQ(PriceKindOf(*back[1]), TPriceKind::Curve);

  // Read-only: nothing but "View".
  f.EnableProductControls(false);
  f.elt->setCurrentItem(f.elt->topLevelItem(0));
  f.UpdatePopup();
  EXPECT_TRUE(f.mnuView->isEnabled());
  EXPECT_FALSE(f.mnuAddMenu->isEnabled());
  EXPECT_FALSE(f.mnuDelete->isEnabled());
}

TEST(ProdSpecOTS, DescriptionLinksOpenOnlyWebAndMail) {
  QList<QUrl> opened;
  DocumentLauncher previous = setDocumentLauncher([&](const QUrl& u) {
    opened << u;
    return true;
  });
  {
    ScriptedMessages messages({mrYes, mrNo});
    EXPECT_FALSE(OpenDescriptionLink(u"file:///usr/bin/xterm"_s));
    EXPECT_FALSE(OpenDescriptionLink(u"smb://host/share/run.exe"_s));
    EXPECT_TRUE(OpenDescriptionLink(u"https://example.com/datasheet.pdf"_s));
    EXPECT_FALSE(OpenDescriptionLink(u"mailto:sales@example.com"_s));  // answered No
    EXPECT_TRUE(messages.texts()[2].contains(u"https://example.com/datasheet.pdf"_s));  // the target shown
  }
  setDocumentLauncher(std::move(previous));
  EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://example.com/datasheet.pdf"_s)});
  EXPECT_EQ(LinkifiedDescription(u"<b>x</b> file:///etc http://a.example/?q=1&r=2"_s),
            u"<html><body style=\"white-space: pre-wrap\">&lt;b&gt;x&lt;/b&gt; file:///etc <a "
            "href=\"http://a.example/?q=1&amp;r=2\">http://a.example/?q=1&amp;r=2</a></body></html>"_s);
}

// What a user types in ostrel mode reaches the product, each in its own field.
TEST(ProdSpecOTS, TypedFieldsAreSaved) {
  TfraProdSpecOTS f;
  TtrnProduct p;
  p.SetProdTypeID(33);
  p.SetOTSCategory(u"Wrist straps"_s);
  p.SetOTSText(u"Strap"_s);
  p.SetPkgQty(1);
  p.SetWeight(5);
  p.SetTariffCode(u"40169997"_s);
  loadOts(f, p, true, true);
  f.show();
  ASSERT_TRUE(f.pnlPrice->isVisibleTo(&f));
  const auto typeInto = [](QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  };
  f.memText->setFocus();
  f.memText->selectAll();
  QTest::keyClick(f.memText, Qt::Key_Delete);
  QTest::keyClicks(f.memText, u"Strap, blue"_s);
  QTest::keyClick(f.memText, Qt::Key_Return);
  QTest::keyClicks(f.memText, u"1 MOhm"_s);
  typeInto(f.edtPkgQty, u"25"_s);
  typeInto(f.edtWt, u"12"_s);
  typeInto(f.edtTariff, u"85366990"_s);
  f.Product();
  const struct {
    const char* field;
    QString stored, expected;
  } fields[] = {
      {"OTSText", p.OTSText(), u"Strap, blue\r\n1 MOhm"_s},
      {"PkgQty", QString::number(p.PkgQty()), u"25"_s},
      {"Weight", QString::number(p.Weight()), u"12"_s},
      {"TariffCode", p.TariffCode(), u"85366990"_s},
  };
  for (const auto& field : fields) EXPECT_EQ(field.stored, field.expected) << field.field;
}
