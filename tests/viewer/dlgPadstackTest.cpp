// The pad-stack report and the object tree, read as the user sees them, in millimetres and mils.

#include "ScopedUserFormat.h"
#include "ViewerWidgetsKit.h"
#include "platform/Exception.h"
#include "viewer/dlgPadstack.h"

#include <QLineEdit>
#include <QPushButton>

#include <QRadioButton>
#include <QTreeWidget>

using namespace viewertest;

namespace {

// Every row's cells as "layer|style|size|ring".
QStringList rows(const QTreeWidget& t) {
  QStringList out;
  for (int i = 0; i < t.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = t.topLevelItem(i);
    out << QStringList{it->text(1), it->text(2), it->text(3), it->text(4)}.join(u'|');
  }
  return out;
}

QStringList shown(const QString& report, bool mil) {
  QStringList seen;
  onNextModal<TdlgPadstack>([&](TdlgPadstack& d) {
    EXPECT_EQ(d.windowTitle(), "Padstack report");
    EXPECT_TRUE(d.pnlUnit->isVisibleTo(&d));
    EXPECT_FALSE(d.pnlEdit->isVisibleTo(&d));  // no contour to edit here
    if (mil) d.rbMil->click();
    seen = rows(*d.elt);
    return int(QDialog::Rejected);
  });
  TdlgPadstack::ShowReport(report);
  return seen;
}

// True when a dialog came up (and was closed).
bool anyDialog(const std::function<void()>& f) {
  bool up = false;
  QTimer::singleShot(0, [&] {
    if (auto* d = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
      up = true;
      d->reject();
    }
  });
  f();
  QCoreApplication::processEvents();
  return up;
}

}  // namespace

// Sizes are written in the user's number format, here a decimal comma.
TEST(TdlgPadstack, RingsAgainstTheDrillAndTheMaskAgainstTheTopPad) {
  const ScopedUserFormat german(ScopedUserFormat::german());
  const QString report = QStringLiteral("512=800000\r\n768=R,1300000\r\n1280=R,1200000\r\n1281=R,1200000\r\n");
  const QStringList mm = shown(report, false);
  ASSERT_EQ(mm.size(), 4);
  EXPECT_EQ(mm[0], "Drill hole||0,800 mm|");
  EXPECT_TRUE(mm[1].endsWith("|R|1,300 mm|0,050 mm")) << mm[1].toStdString();
  EXPECT_TRUE(mm[2].endsWith("|R|1,200 mm|0,200 mm")) << mm[2].toStdString();
  EXPECT_TRUE(mm[3].endsWith("|R|1,200 mm|0,200 mm")) << mm[3].toStdString();
  const QStringList mil = shown(report, true);
  EXPECT_EQ(mil[0], "Drill hole||31,5 mil|");
  EXPECT_TRUE(mil[2].endsWith("|R|47,2 mil|7,9 mil")) << mil[2].toStdString();
}

TEST(TdlgPadstack, RectangularPadsUseTheirSmallerSide) {
  const ScopedUserFormat german(ScopedUserFormat::german());
  const QString report = QStringLiteral("512=400000\r\n1280=Rect,1000000,600000\r\n");
  const QStringList mm = shown(report, false);
  ASSERT_EQ(mm.size(), 2);
  EXPECT_TRUE(mm[1].endsWith("|Rect|1,000x0,600 mm|0,100 mm")) << mm[1].toStdString();
  const QStringList mil = shown(report, true);
  EXPECT_TRUE(mil[1].endsWith("|Rect|39,4x23,6 mil|3,9 mil")) << mil[1].toStdString();
}

// Rows stand from the top mask down through the inner layers (each with its negative) to the bottom
// mask, whatever order the report lists them in. The bottom mask's clearance is taken against the
// bottom pad, which here is smaller than the top pad, so a wrong reference shows another value.
TEST(TdlgPadstack, LayersInStackOrderAndTheBottomMaskAgainstTheBottomPad) {
  const ScopedUserFormat german(ScopedUserFormat::german());
  const QString report = QStringLiteral(
      "1024=R,1300000\r\n1301=R,1000000\r\n1281=R,1000000\r\n1537=R,1100000\r\n1538=R,900000\r\n"
      "1282=R,900000\r\n512=800000\r\n768=R,1250000\r\n1536=R,1400000\r\n1280=R,1200000\r\n");
  QStringList ids, cells;
  onNextModal<TdlgPadstack>([&](TdlgPadstack& d) {
    for (int i = 0; i < d.elt->topLevelItemCount(); ++i) ids << d.elt->topLevelItem(i)->text(0);
    cells = rows(*d.elt);
    return int(QDialog::Rejected);
  });
  TdlgPadstack::ShowReport(report);
  EXPECT_EQ(ids, (QStringList{"512", "768", "1280", "1536", "1282", "1538", "1301", "1281", "1537",
                              "1024"}));
  ASSERT_EQ(cells.size(), 10);
  const QStringList rings = [&] {
    QStringList r;
    for (const QString& c : cells) r << c.section(u'|', 3);
    return r;
  }();
  EXPECT_EQ(rings, (QStringList{"", "0,025 mm", "0,200 mm", "0,300 mm", "0,050 mm", "0,050 mm",
                                "0,100 mm", "0,100 mm", "0,150 mm", "0,150 mm"}));
  EXPECT_EQ(cells[9].section(u'|', 0, 0), TQelLayerID(1024).LayerName());
}

TEST(TdlgPadstack, NothingToShowOrBadText) {
  EXPECT_FALSE(anyDialog([] { TdlgPadstack::ShowReport(QString()); }));
  EXPECT_FALSE(anyDialog([] { TdlgPadstack::ShowReport(QStringLiteral("1280=R,1200000\r\n")); }));
  EXPECT_FALSE(anyDialog([] { TdlgPadstack::ShowObjects(QStringLiteral("Pad\r\n<1280=Dark set 0>\r\n")); }));
  // A width that is not a number raises before any window opens; the viewer shows the error.
  bool threw = false;
  EXPECT_FALSE(anyDialog([&] {
    try {
      TdlgPadstack::ShowReport(QStringLiteral("512=800000\r\n1280=R,wide\r\n"));
    } catch (const Exception&) {
      threw = true;
    }
  }));
  EXPECT_TRUE(threw);
  EXPECT_EQ(TPadDesc::Create(QString()).Size, QString());
  EXPECT_EQ(TPadDesc::Create(QStringLiteral("Round pad,500000")).Style, "Round pad");
}

TEST(TdlgPadstack, ObjectTreeByLayerAndSet) {
  const QString report = QStringLiteral(
      "<1280=Dark set 0>\r\nPad\r\n  at (1, 2)\r\n \r\n<1280=Dark set 0>\r\nLine\r\n"
      "<1280=Clear set 1, cut>\r\nArc\r\n<1281=Dark set 0>\r\nHole\r\n");
  QStringList tree;
  onNextModal<TdlgPadstack>([&](TdlgPadstack& d) {
    EXPECT_EQ(d.windowTitle(), "Object report");
    EXPECT_FALSE(d.pnlEdit->isVisibleTo(&d));
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* it, int depth) {
      tree << QString(depth * 2, u' ') + it->text(0);
      for (int i = 0; i < it->childCount(); ++i) walk(it->child(i), depth + 1);
    };
    for (int i = 0; i < d.elt->topLevelItemCount(); ++i) walk(d.elt->topLevelItem(i), 0);
    return int(QDialog::Rejected);
  });
  TdlgPadstack::ShowObjects(report);
  const QString top = TQelLayerID(1280).LayerName(), bottom = TQelLayerID(1281).LayerName();
  EXPECT_EQ(tree, (QStringList{top, "  Dark set 0", "    Pad", "        at (1, 2)", "    Line",
                               "  Clear set 1, cut", "    Arc", bottom, "  Dark set 0", "    Hole"}));
}

// Without editing the same rows are a plain table: no check boxes, no edit panel, nothing returned.
TEST(TdlgPadstack, ObjectTableWithoutEditing) {
  onNextModal<TdlgPadstack>([](TdlgPadstack& d) {
    EXPECT_EQ(d.windowTitle(), "Object report");
    EXPECT_FALSE(d.pnlEdit->isVisibleTo(&d));
    const QTreeWidgetItem* h = d.elt->headerItem();
    EXPECT_EQ(QStringList({h->text(0), h->text(1), h->text(2), h->text(3)}),
              (QStringList{"Object", "Start", "End", "Center"}));
    EXPECT_FALSE(d.elt->isColumnHidden(4));
    EXPECT_EQ(QList<int>({d.elt->columnWidth(0), d.elt->columnWidth(1), d.elt->columnWidth(2),
                          d.elt->columnWidth(3)}),
              (QList<int>{70, 129, 129, 129}));
    EXPECT_EQ(d.elt->topLevelItemCount(), 2);
    if (d.elt->topLevelItemCount() != 2) return int(QDialog::Rejected);
    const QTreeWidgetItem* open = d.elt->topLevelItem(0);
    EXPECT_EQ(
        QStringList({open->text(0), open->text(1), open->text(2), open->text(3), open->text(4)}),
        (QStringList{"Line", "(0,0)", "(10,0)", "", "0"}));
    EXPECT_FALSE(open->data(0, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(d.elt->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(TdlgPadstack::ObjectReport(
                QStringLiteral("0-=Line;(0,0);(10,0)\r\n1=Arc;(10,0);(0,0);(5,0)\r\n"), false),
            QString());
}

TEST(TdlgPadstack, ContourEditorCollectsCommands) {
  const QString report = QStringLiteral(
      "0=Line;(0,0);(10,0);\r\n1-=Line;(10,0);(10,5);\r\n2=Arc;(10,5);(0,5);(5,5)\r\n");
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  setUserFormatForTesting(comma);
  onNextModal<TdlgPadstack>([](TdlgPadstack& d) {
    EXPECT_EQ(d.windowTitle(), "Contour editor");
    EXPECT_EQ(d.elt->topLevelItem(1)->text(4), "1");
    EXPECT_FALSE(d.btnAddLine->isEnabled());
    // An open end proposes the next segment's start as the line's end.
    d.elt->setCurrentItem(d.elt->topLevelItem(1));
    EXPECT_TRUE(d.btnAddLine->isEnabled());
    EXPECT_EQ(QStringList({d.edtStartX->text(), d.edtStartY->text(), d.edtEndX->text(), d.edtEndY->text()}),
              (QStringList{"10", "5", "10", "5"}));
    // After the last row the line goes to the top; typed decimals come back with a point.
    d.elt->setCurrentItem(d.elt->topLevelItem(2));
    d.edtEndX->setText(QStringLiteral("0,5"));
    d.btnAddLine->click();
    EXPECT_EQ(d.btnClose->text(), "Retry");
    EXPECT_EQ(d.elt->topLevelItem(0)->text(0), "Line");
    EXPECT_EQ(d.ResultText(), "-2=(0,5);(0.5,0.0)\r\n");
    // Deleting the added line takes its command back; a segment whose end runs on (key "1") is
    // deleted by its key like any other.
    d.elt->topLevelItem(0)->setCheckState(0, Qt::Checked);
    d.elt->topLevelItem(2)->setCheckState(0, Qt::Checked);
    d.btnDelete->click();
    EXPECT_EQ(d.elt->topLevelItemCount(), 2);
    EXPECT_EQ(d.ResultText(), "1\r\n");
    d.elt->topLevelItem(1)->setCheckState(0, Qt::Checked);
    d.btnDelete->click();
    EXPECT_EQ(d.ResultText(), "1\r\n2\r\n");
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(TdlgPadstack::ObjectReport(report, true), "1\r\n2\r\n");
  setUserFormatForTesting(std::nullopt);
  EXPECT_EQ(TdlgPadstack::ObjectReport(QString(), true), QString());
}
