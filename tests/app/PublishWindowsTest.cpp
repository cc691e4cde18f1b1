// What a user meets between "Publish" in the import window and the product stored on the server:
// every window that opens and every message and question, in order, for an engineer and for a
// user of the trading firm's office. The board is a real one whose legend has lines thinner than
// the standard process prints, sent as customers send boards: its files zipped in one archive.
// The drawings and the title block editor are installed as the program installs them, so the
// windows are the program's own; each is answered as a new user answers it.

#include "TestPaths.h"
#include "backend/LoggedInServerTest.h"
#include "browser/dlgSelectCompany.h"
#include "camimport/MainGraphic.h"
#include "camimport/dlgImportChecklist.h"
#include "camimport/dlgSelectOwner.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/ufrmImport.h"
#include "drawings/PDFUtils.h"
#include "drawings/PanelTitleBlockHook.h"
#include "drawings/dlgTitleBlock.h"
#include "fileset/FileGrid.h"
#include "fileset/fraFileGrid.h"
#include "panel/PanelDrawingHooks.h"
#include "platform/Dataset.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"
#include "specs/fraProdSpecBrd.h"
#include "widgets/frmProgress.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace {

// One thing the user met: a window (its class and title) or a message (its caption, or its kind
// when it has none, and its text).
struct MetOnPublish {
  bool window = false;
  QString name;  // the window's class, or the message's kind
  QString text;  // the window's title, or the message's text
};

QString messageKindName(MsgKind kind) {
  switch (kind) {
    case MsgKind::Confirm: return QStringLiteral("question");
    case MsgKind::Warning: return QStringLiteral("warning");
    case MsgKind::Error: return QStringLiteral("error");
    default: return QStringLiteral("information");
  }
}

// Records every window that comes up while it lives, and answers the modal ones as a new user
// does: the own company as owner (the office user searches "Demo" and takes it), the title block
// as offered. Progress windows are recorded and left to their work.
class PublishWindowLog : public QObject {
public:
  PublishWindowLog(QWidget& ignored, QList<MetOnPublish>& met) : fIgnored(&ignored), fMet(met) { qApp->installEventFilter(this); }
  ~PublishWindowLog() override { qApp->removeEventFilter(this); }

  // With the environment's PUBLISH_WINDOWS_SHOTS naming a folder (run under Xvfb), each window is
  // saved there as the user sees it.
  static void shot(QWidget& w) {
    static const QString folder = qEnvironmentVariable("PUBLISH_WINDOWS_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QApplication::processEvents();
    static int shots = 0;  // over the whole run: each user's windows after the last's
    w.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder).arg(++shots, 2, 10, QLatin1Char('0'))
                      .arg(QString::fromLatin1(w.metaObject()->className())));
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || w == fIgnored || qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip ||
        w->windowType() == Qt::Popup)
      return false;
    fMet << MetOnPublish{true, QString::fromLatin1(w->metaObject()->className()), w->windowTitle()};
    QPointer<QWidget> shown(w);
    QTimer::singleShot(0, this, [shown] {
      if (!shown || !shown->isVisible()) return;  // a modeless one is answered by the test
      shot(*shown);
      answer(*shown);
    });
    return false;
  }

private:
  static void answer(QWidget& w) {
    if (auto* owner = qobject_cast<TdlgSelectOwner*>(&w)) {
      owner->OKButton->click();  // "The new product is to be owned by my company", as offered
    } else if (auto* company = qobject_cast<TdlgSelectCompany*>(&w)) {
      company->findChild<QLineEdit*>(QStringLiteral("edSearch"))->setText(QStringLiteral("Demo"));
      company->Search();
      auto* list = company->findChild<QListWidget*>(QStringLiteral("lstCompanies"));
      EXPECT_GT(list->count(), 0) << "no company of the office found";
      if (list->count() > 0) list->setCurrentRow(0);
      company->accept();
    } else if (auto* title = qobject_cast<TdlgTitleBlock*>(&w)) {
      title->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    }
  }

  QWidget* fIgnored;  // the import window itself
  QList<MetOnPublish>& fMet;   // shared with the messages, in the order they came
};

// One line per thing met: "window <class>: <title>" or "<kind or caption>: <first line of text>".
QStringList metLines(const QList<MetOnPublish>& met) {
  QStringList l;
  for (const MetOnPublish& m : met)
    l << (m.window ? QStringLiteral("window ") : QString()) + m.name + QStringLiteral(": ") +
             m.text.section(QStringLiteral("\r\n"), 0, 0);
  return l;
}

class PublishWindows : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    fHooks = panelDrawingHooks();
    installPanelDrawings();
    installPanelTitleBlockEditor();
  }
  void TearDown() override {
    setPanelDrawingHooks(fHooks);
    LoggedInServerTest::TearDown();
  }
  PanelDrawingHooks fHooks;  // the suite's own, put back after each test

  // The protel board's files as its customer sends them: the design folder zipped.
  QString customerArchive() {
    const QDir board(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"));
    const QString zip = root.filePath(QStringLiteral("SE_SG_IF_V2.zip"));
    QStringList args{QStringLiteral("-j"), QStringLiteral("-q"), zip};
    for (const QString& name : board.entryList({QStringLiteral("SE_SG_IF_V2.*")}, QDir::Files, QDir::Name))
      args << board.filePath(name);
    QProcess p;
    p.start(QStringLiteral("zip"), args);
    EXPECT_TRUE(p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) << "zip";
    return zip;
  }

  // The archive imported with the default settings and published as a user does: everything met
  // from "Publish" on, and the new product's number ("" when none was stored).
  QList<MetOnPublish> publish(QString& number) {
    QList<MetOnPublish> met;
    ImportWindowServices services;
    services.access = access.get();
    auto w = std::make_unique<TfrmImport>(services);
    w->FileGrid()->Grid().View.AskOpenFiles = [](const QString&) { return QStringList(); };
    w->resize(1280, 800);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return met;
    if (!w->AddFiles({customerArchive()})) return met;
    {
      // The outline is on the first mechanical layer, which no name rule links: the user links it
      // in the file list.
      TFileGrid& grid = w->FileGrid()->Grid();
      for (qsizetype i = 0; i < grid.FileCount(); ++i)
        if (grid.Files(i)->Name().endsWith(QStringLiteral(".GM1"))) grid.PerformFileLink(i, 260, false);
      // Its text and a dimension leave two small gaps, which the automatic outline joins.
      w->Graphic()->Graphic().AutoContour();
      if (!w->Graphic()->Graphic().ValidContour()) ADD_FAILURE() << "no board contour";
    }
    {  // the user picks the standard stack-up of the linked copper count: linking picks none
      const int32_t style = w->Sidebar()->CopperLayers() * 1000 + 1;
      w->findChild<TfraProdSpecBrd*>()->SetStackup(style, StdBuildupDescr(style),
                                                   StdBuildupCBD(style));
    }
    // The suite's boards share a name: each is published as a new product all the same.
    MessageHandler previous = setMessageHandler([&met](const MessageRequest& r) {
      met << MetOnPublish{false, r.caption.isEmpty() ? messageKindName(r.kind) : r.caption, r.text};
      if (r.caption == QStringLiteral("Product name conflict")) return int(mrFirstCommand);
      if (r.text.contains(QStringLiteral("as a link filter"))) return int(mrNo);
      for (qsizetype i = 0; i < r.buttons.size(); ++i)
        if (r.buttons[i].startsWith(QStringLiteral("&Continue"))) return int(mrFirstCommand + i);
      if (!r.buttons.isEmpty()) return int(mrFirstCommand);  // Yes, or the first choice
      return r.kind == MsgKind::Confirm ? int(mrYes) : int(mrOk);
    });
    const auto restore = qScopeGuard([&] { setMessageHandler(std::move(previous)); });
    PublishWindowLog log(*w, met);
    w->Action(QStringLiteral("actFilePublish"))->trigger();
    // The checklist stays open beside the window until the user confirms it and presses Publish.
    if (auto* checklist = w->findChild<TdlgImportChecklist*>(); checklist && checklist->isVisible()) {
      PublishWindowLog::shot(*checklist);
      checklist->chkConfirm->setChecked(true);
      QTest::mouseClick(checklist->btnClose, Qt::LeftButton);
    }
    QApplication::processEvents();
    number = w->MRPProdNr();
    return met;
  }
};

}  // namespace

// What a user must answer on the way, and the progress windows the work shows between. The
// files left unlinked (a second mechanical layer) are asked about; the legend's thin lines are
// asked about once, when the checks before come to them; the board places no batch number; the
// checklist waits for the confirmation; then the owner, the stack-up drawing's title block and the
// new number. Each of them is the user's to answer: none has a setting that answers it.
TEST_F(PublishWindows, FromPublishToTheStoredProduct) {
  if (HasFatalFailure()) return;
  const QString progress = QStringLiteral("window TfrmProgress: ") + QApplication::applicationDisplayName();
  const QStringList before{
      QStringLiteral("Unlinked files.: The following image file(s) have not been linked to layers. What do "
                     "you want to do?"),
      QStringLiteral("window TfrmProgress: Minimum values"),
      QStringLiteral("Modify notation line widths: There are line widths as small as 0.1016mm on the "
                     "notation layer."),
      QStringLiteral("question: You have not specified a location for the Product/Batch Number on your board."),
      QStringLiteral("window TdlgImportChecklist: Approval checklist"),
      progress};
  const struct {
    const char* user;
    QStringList owner;  // the windows that choose the owner
  } kUsers[] = {
      {"demo", {QStringLiteral("window TdlgSelectOwner: Select product owner")}},
      // The office's users choose among their office's companies.
      {"office", {QStringLiteral("window TdlgSelectCompany: Select product owner")}},
  };
  for (const auto& u : kUsers) {
    SCOPED_TRACE(u.user);
    login(QString::fromLatin1(u.user));
    if (HasFatalFailure()) return;
    QString number;
    const QList<MetOnPublish> met = publish(number);
    ASSERT_FALSE(number.isEmpty()) << metLines(met).join(u'\n').toStdString();
    const QStringList expected =
        before + u.owner +
        QStringList{QStringLiteral("window TdlgTitleBlock: Edit title block content for SE_SG_IF_V2 Stackup drawing"),
                    QStringLiteral("information: The new product number is: ") + number};
    EXPECT_EQ(metLines(met), expected);
    const qsizetype waits = std::count_if(met.begin(), met.end(), [](const MetOnPublish& m) {
      return !m.window || m.name != QLatin1String("TfrmProgress");
    });
    std::cout << "[ counted  ] " << u.user << ": " << waits << " windows and questions to answer, "
              << met.size() - waits << " progress windows" << std::endl;
    // Stored: the product is on the server under its number, with the legend's lines widened to
    // the standard process ("Increase line widths").
    const int32_t id = dmBrowserZIV().GetProductId(number);
    ASSERT_GT(id, 0);
    MemTable* specs = dmBrowserZIV().GetProductSpecs(id);
    ASSERT_TRUE(specs && !specs->IsEmpty());
    specs->First();
    const TtrnProduct stored(specs->FieldByName(QStringLiteral("nvps")).AsString());
    EXPECT_EQ(stored.ProdNr(), number);
    EXPECT_LT(stored.LegendTopID(), 10);
  }
}
