// The creator window's Publish command against the local server: the protel-pnp board as a
// product, a frame made by a script, both sides published separately and joined, the archives
// fetched back and read by unzip and gerbv, and the design left as it was.
#include "GerbvRender.h"
#include "PeerRequired.h"
#include "ScopedUserFormat.h"
#include "StencilCreatorTestKit.h"
#include "StencilStrokedBoard.h"
#include "TestPaths.h"
#include "backend/BackendFixture.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmLumethZIV.h"
#include "board/QelData.h"
#include "board/QelFeText.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "stencil/dlgAutoStencil.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilOptions.h"
#include "stencil/uStencilPlacement.h"
#include "stencil/uStencilPublish.h"
#include "stencil/uStencilScript.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <numeric>
#include <set>

using namespace stenciltest;

namespace {

// Serialises the whole board, so the comparison in the first test covers whatever the native
// format stores and not just the layers a test would think to look at. Two calls on an unchanged
// board must give equal bytes although other objects were created in between, which is why the
// running ID at the front is cut off.
QByteArray nativeBytes(const TQelBoard& Board) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  Board.WriteToStream(b);
  return b.data().mid(14);  // past the header and the process-wide next object ID
}

// Answers the publishing questions by their caption and records every message.
class CaptionAnswers {
public:
  // The installed handler captures this, so the object has to stay where it is until its
  // destructor puts the previous handler back. Handlers nest like a stack: the tests keep
  // short-lived ones in their own blocks, so that a later one does not end up restoring a handler
  // that is already gone.
  explicit CaptionAnswers(std::map<QString, int> Answers) : fAnswers(std::move(Answers)) {
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      requests.push_back(r);
      // The hook runs before the answer is returned, while the code that asked is still waiting in
      // its message call. A test can therefore look at the window in the middle of a publish, or
      // click in it.
      if (onMessage) onMessage(r);
      if (r.verificationChecked) *r.verificationChecked = tickVerification;
      // A caption in the map wins over the defaults below, so a test names just the questions
      // whose answer matters to it. The match is on the full caption, and the same answer is given
      // however often that caption comes back.
      const auto it = fAnswers.find(r.caption);
      if (it != fAnswers.end()) return it->second;
      // Yes to plain confirmations; the second command (the "go on as it is" choice) otherwise.
      if (!ScriptedMessages::isQuestion(r)) return mrOk;
      // Without buttons of its own a question gets Yes; with them it gets the button at index 1.
      // An offer with the buttons "&Yes" and "&No" is thus declined unless its caption is in the
      // map.
      return r.buttons.isEmpty() ? mrYes : mrFirstCommand + 1;
    });
  }
  ~CaptionAnswers() { setMessageHandler(std::move(fPrevious)); }
  QStringList texts() const {
    QStringList t;
    for (const MessageRequest& r : requests) t << r.text;
    return t;
  }
  std::vector<MessageRequest> requests;
  bool tickVerification = false;
  std::function<void(const MessageRequest&)> onMessage;

private:
  std::map<QString, int> fAnswers;
  MessageHandler fPrevious;
};

// Runs a program to its end and returns an empty string for exit code 0, so comparing the result
// with QString() makes a failing test print what the program itself said. A caller that passes Out
// takes the standard output first; the returned text then has the error output left to report.
QString run(const QString& Program, const QStringList& Args, QByteArray* Out = nullptr) {
  QProcess p;
  if (Program == gerbv()) {
    // gerbv reads the window's numbers in its locale: with a decimal comma, "-O0.1234x…" is cut short.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
  }
  p.start(Program, Args);
  // The wait has no time limit, so false comes from a process that could not be started or run
  // rather than from a slow one. Programs called through here must not stop to ask something.
  if (!p.waitForFinished(-1)) return QStringLiteral("timeout");
  if (Out) *Out = p.readAllStandardOutput();
  return p.exitCode() == 0
             ? QString()
             : QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
}

// Fixture for the tests that need the server. SetUp logs in, puts the application's folders under
// a temporary root and stores the script "Frame584"; openBoard then publishes a board as a product
// and opens the window on it with that script run. A test changes fields or designer flags from
// there, publishes, and reads the result back through archiveOf.
class PublishWindowTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    // The root has to be set before StencilScriptsFolder is asked for its path: the folder made on
    // the next line, the scripts saved in it and the settings file are then found under fRoot, and
    // go with it when the test ends.
    setAppPathsRootForTesting(fRoot.path());
    QDir().mkpath(StencilScriptsFolder());
    access->Login(QStringLiteral("demo"), kDemoPassword);
    fBrowser = std::make_unique<TdmBrowserZIV>(*access);
    fPreviousOwner =
        setStencilOwnerDialog([](const QString&, const QString&, QString&) { return 0; });
    // A script that makes a 584 mm frame, 120 um, bottom mirrored horizontally.
    TStencilScriptSettings s;
    // With -1 the frame is made from the sizes that follow, where a library frame would be named
    // by its ID. A script saved later from a chosen library frame carries that frame's ID instead,
    // as the script test checks.
    s.FrameId = -1;
    s.SizeX = s.SizeY = 584LL * kMm;
    s.Thickness = 120;
    s.SameLocation = true;
    s.MirrorBottom = true;
    s.MirrorHorizontally = true;
    SaveStencilScript(StencilScriptsFolder(), QStringLiteral("Frame584"), s,
                      TStScriptWriter::Designer);
  }
  void TearDown() override {
    setStencilOwnerDialog(std::move(fPreviousOwner));
    BackendTest::TearDown();
  }

  // The protel board published as product Number; the window opened on it with the frame script
  // run, both sides named and checked.
  std::unique_ptr<TfrmStencilCreator> openBoard(const QString& Number,
                                                std::unique_ptr<TQelBoard> board = protelBoard()) {
    // The QBuffer below works directly on this array and makes no copy of it, so the array has to
    // stay alive and unchanged until PublishProduct has read it.
    QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
    QBuffer zip(&archive);
    zip.open(QIODevice::ReadOnly);
    const int id = fBrowser->PublishProduct(
        QStringLiteral("ProductName=Protel\r\nProductTypeID=1\r\nProductNumber=") + Number, 0, &zip,
        {});
    EXPECT_GT(id, 0);
    TtrnProduct prod(QStringLiteral("ProductName=Protel"));
    prod.SetProdID(id);
    auto form = std::make_unique<TfrmStencilCreator>(&prod, access.get());
    // The product object was built with a name and an ID alone, so the number is handed to the
    // designer here, before FormShow loads the board. The published numbers are made from it:
    // "4711" gives 4711pt and 4711pb, or 4711p when both sides are joined.
    form->designer().productNr = Number;
    form->FormShow();
    EXPECT_TRUE(form->designer().loaded);
    // The script must run after loading, since it works on the board's data. It leaves the frame
    // in place, 120 um as thickness and the bottom mirrored horizontally, which is the state the
    // tests start from.
    EXPECT_TRUE(form->RunScriptFile(QStringLiteral("Frame584")));
    for (const auto& [name, text] :
         {std::pair{"edtIdTopName", "Top stencil"}, std::pair{"edtIdBotName", "Bottom stencil"}})
      static_cast<QLineEdit*>(form->control(QString::fromLatin1(name)))
          ->setText(QString::fromLatin1(text));
    // The window's own type list, the frame-system code table, chosen as a user does.
    auto* type = static_cast<QComboBox*>(form->control(QStringLiteral("cbType")));
    EXPECT_EQ(type->count(), 8);
    EXPECT_EQ(type->itemText(2), TtrnProduct::SpecCodeName(3, 2));
    EXPECT_TRUE(type->isEnabled()) << "a frame the script made leaves the type open";
    type->setCurrentIndex(2);
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the
    // signal is sent by hand to reach the code that reacts to a user's choice.
    emit type->activated(2);
    check(*form, true, true);
    return form;
  }
  // Sets both boxes at once, so that a test states the full selection and does not depend on what
  // an earlier step left checked.
  static void check(TfrmStencilCreator& Form, bool Top, bool Bottom) {
    static_cast<QCheckBox*>(Form.control(QStringLiteral("cbStencilTop")))->setChecked(Top);
    static_cast<QCheckBox*>(Form.control(QStringLiteral("cbStencilBot")))->setChecked(Bottom);
  }
  // Looks the number up on the server and fetches the package, so what the tests read is what was
  // stored and not what the window held. An unknown number is reported as a failure and gives an
  // empty array; callers that go on to use the bytes can stop on that.
  QByteArray archiveOf(const QString& Number) {
    const int32_t id = fBrowser->GetProductId(Number);
    EXPECT_GT(id, 0) << Number.toStdString();
    std::unique_ptr<QBuffer> zip = id > 0 ? fBrowser->GetProduct(id) : nullptr;
    return zip ? zip->data() : QByteArray();
  }

  QTemporaryDir fRoot;
  std::unique_ptr<TdmBrowserZIV> fBrowser;
  StencilOwnerDialog fPreviousOwner;
};

}  // namespace

// One window publishes three times over its life, and the list of published numbers grows with it:
// first both sides, then the top again under a fresh number. A second window on another product
// then publishes both sides joined into one stencil.
TEST_F(PublishWindowTest, BothSidesSeparatelyThenAgainThenJoined) {
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4711"));
  CreatorDesigner& d = form->designer();
  ASSERT_TRUE(d.fisPT && d.fisPB);
  ASSERT_NE(StencilLayer(*d.StencilBoard, StLayerFrame), nullptr) << "the script made the frame";
  for (const auto& [name, text] :
       {std::pair{"edtIdTopArticle", "TA-1"}, std::pair{"edtIdBotArticle", "BA-2"},
        std::pair{"edtIdTopDescription", "Top side"},
        std::pair{"edtIdBotDescription", "Bottom side"}})
    static_cast<QLineEdit*>(form->control(QString::fromLatin1(name)))
        ->setText(QString::fromLatin1(text));
  // Taken after the fields are filled, so that a difference found later can come from publishing
  // alone and not from typing the texts.
  const QByteArray before = nativeBytes(*d.StencilBoard);

  {
    CaptionAnswers answers({});
    // The result is a code in a string. "0" means the publishing is complete, "1" further down
    // that a side with data is still to be published, and "-1" in the other tests that a check, an
    // answer or an error stopped the run.
    EXPECT_EQ(form->PublishStencils(), QStringLiteral("0"))
        << answers.texts().join('\n').toStdString();
    EXPECT_TRUE(answers.texts().contains(
        QStringLiteral("Two new stencil products created: 4711pt and 4711pb.")))
        << answers.texts().join('\n').toStdString();
    // The frame script ran on this product: no offer to make one.
    for (const MessageRequest& r : answers.requests)
      EXPECT_NE(r.caption, QStringLiteral("Create stencil script from current product?"));
  }
  EXPECT_EQ(form->publishedNumbers(), (QStringList{"4711pt", "4711pb"}));
  // Two numbers were published but one is handed back to the caller of the window. As the top goes
  // first, that is the bottom's.
  EXPECT_EQ(form->MRPProdNr(), QStringLiteral("4711pb")) << "Execute returns the last one";
  EXPECT_EQ(nativeBytes(*d.StencilBoard), before) << "publishing never changes the design";

  QTemporaryDir out;
  for (const QString& number : {QStringLiteral("4711pt"), QStringLiteral("4711pb")}) {
    SCOPED_TRACE(number.toStdString());
    const QByteArray bytes = archiveOf(number);
    ASSERT_FALSE(bytes.isEmpty());
    const QString zipPath = out.filePath(number + QStringLiteral(".zip"));
    QFile z(zipPath);
    ASSERT_TRUE(z.open(QIODevice::WriteOnly));
    z.write(bytes);
    z.close();
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
      QEL_PEER_MISSING("unzip");
    // With -t unzip reads each member and compares its checksum, so an independent program
    // confirms the package and not the code that wrote it. The listing below uses -Z1, which
    // prints one bare name per line and can be split without further parsing.
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}), QString());
    QByteArray listing;
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipPath}, &listing), QString());
    const QStringList members =
        QString::fromLatin1(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(members.contains(QStringLiteral("StencilPublishInfo.txt")));
    EXPECT_TRUE(members.contains(QStringLiteral("StencilSpecs.txt")));

    QByteArray info;
    ASSERT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-p"), zipPath, QStringLiteral("StencilPublishInfo.txt")}, &info),
              QString());
    const QString text = Codec1252::decode(info);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Stencil created based on PCB product number: 4711\r\n")));
    // The pattern finds a line feed whose preceding character is not a carriage return. A line
    // feed as the very first character would have nothing before it to match, but the startsWith
    // check above already fixes how the text begins.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << "CR LF line ends";
    EXPECT_TRUE(text.contains(QStringLiteral("Stencil frame size X: 584 Y: 584")));
    EXPECT_TRUE(text.contains(QStringLiteral("Mirroring of bottom data horizontally.")));
    // Each package names its own side: name, article and description, each under "Board Name: ".
    const bool topSide = number.endsWith(QLatin1String("pt"));
    EXPECT_TRUE(text.contains(
        topSide ? QStringLiteral("\r\nBoard Name: Top stencil\r\nBoard Name: TA-1\r\n"
                                 "Board Name: Top side\r\n")
                : QStringLiteral("\r\nBoard Name: Bottom stencil\r\nBoard Name: BA-2\r\n"
                                 "Board Name: Bottom side\r\n")))
        << text.toStdString();

    QByteArray specs;
    ASSERT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-p"), zipPath, QStringLiteral("StencilSpecs.txt")}, &specs),
              QString());
    TtrnProduct back(Codec1252::decode(specs));
    EXPECT_EQ(back.ProdNr(), number);
    // Index 2 of the type list, chosen in openBoard, and the script's thickness of 120 combine to
    // 2 * 10000 + 120 = 20120.
    EXPECT_EQ(back.StyleID(), 20120) << "120 um, the third stencil type";
    EXPECT_EQ(back.BasedOn(), QStringLiteral("4711"));
    EXPECT_EQ(back.Name(),
              topSide ? QStringLiteral("Top stencil") : QStringLiteral("Bottom stencil"));
    EXPECT_EQ(back.Description(),
              topSide ? QStringLiteral("Top side") : QStringLiteral("Bottom side"));
    EXPECT_GT(back.Holes(), 100);
    EXPECT_EQ(back.Layer(), number.endsWith(QLatin1String("pt")) ? QStringLiteral("Top")
                                                                 : QStringLiteral("Bottom"));

    // Without gerbv the drawing part is skipped for this package, but the loop still goes on to
    // check the contents of the next one.
    if (!peerPresent(QStringLiteral("gerbv"))) continue;
    const QString dir = out.filePath(number);
    // With -o unzip overwrites without asking. A question would hold the test up, as run waits
    // without a limit.
    ASSERT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-q"), QStringLiteral("-o"), zipPath, QStringLiteral("-d"), dir}),
              QString());
    int rendered = 0;
    for (const QString& m : members) {
      // The text members are no drawings. Whatever else is in the package has to be readable by
      // gerbv, so a new member of another kind would fail here until it is left out as well.
      if (m.endsWith(QLatin1String(".txt"))) continue;
      const QString png = dir + QLatin1Char('/') + m + QStringLiteral(".png");
      EXPECT_EQ(
          run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"),
                                        QStringLiteral("-o"), png, dir + QLatin1Char('/') + m}),
          QString())
          << m.toStdString();
      // gerbv's exit code alone does not prove that a picture was written. A QImage that finds no
      // file, or cannot decode it, is null, so this check covers the output itself.
      QImage image(png);
      EXPECT_FALSE(image.isNull()) << m.toStdString();
      ++rendered;
    }
    EXPECT_GE(rendered, 2) << "paste and frame layers at least";
  }

  // The same top again: 4711pt is taken, so a sequence-5 number carries the suffix. Both sides
  // have data and only one was published: the window asks whether to close.
  check(*form, true, false);
  {
    CaptionAnswers answers({{QStringLiteral("Create another stencil?"), mrFirstCommand + 1}});
    EXPECT_EQ(form->PublishStencils(), QStringLiteral("1"));
  }
  // The list carries on from the first run: 4711pt, 4711pb and now the new one. The ASSERT guards
  // the access to the last entry and shows that one side, not two, was added.
  ASSERT_EQ(form->publishedNumbers().size(), 3);
  const QString again = form->publishedNumbers().last();
  EXPECT_TRUE(again.endsWith(QLatin1String("pt")) && again != QStringLiteral("4711pt"))
      << again.toStdString();
  // Cutting off the two letters of the suffix must leave a number. toInt gives 0 for text that is
  // not numeric, so a result above 0 rules out both an empty and a non-numeric stem.
  EXPECT_GT(again.chopped(2).toInt(), 0) << again.toStdString();
  EXPECT_TRUE(d.fIsProductChange) << "the other side is still to publish";

  // Joined: one product "p" with both sides' openings.
  std::unique_ptr<TfrmStencilCreator> joined = openBoard(QStringLiteral("4712"));
  // The box turns two packages into one. The single product gets the suffix "p", its layer reads
  // "Both", and its name is taken from the top's field although the bottom's is filled too.
  static_cast<QCheckBox*>(joined->control(QStringLiteral("cb2On1")))->setChecked(true);
  // The publish information is stamped by the program's clock.
  const QDateTime stamp(QDate(2031, 2, 3), QTime(4, 5));
  // The lambda holds its own copy of the time, so it does not depend on the local variable. The
  // guard on the next line puts the real clock back on leaving the test by whatever way, a failed
  // ASSERT included; otherwise later tests would run in 2031.
  setClockForTesting([stamp] { return stamp; });
  const auto realClock = qScopeGuard([] { setClockForTesting({}); });
  {
    CaptionAnswers answers({});
    EXPECT_EQ(joined->PublishStencils(), QStringLiteral("0"))
        << answers.texts().join('\n').toStdString();
    EXPECT_TRUE(answers.texts().contains(
        QStringLiteral("New stencil product created with top and bottom on same side: 4712p.")));
  }
  EXPECT_EQ(joined->publishedNumbers(), QStringList{"4712p"});
  const QByteArray bytes = archiveOf(QStringLiteral("4712p"));
  ZipArchive zip(bytes, ZipArchive::Mode::Read);
  TtrnProduct back(Codec1252::decode(zip.Read(QStringLiteral("StencilSpecs.txt"))));
  EXPECT_EQ(back.Layer(), QStringLiteral("Both"));
  EXPECT_EQ(back.Name(), QStringLiteral("Top stencil"))
      << "a joined stencil carries the top's name";
  const QString joinedInfo = Codec1252::decode(zip.Read(QStringLiteral("StencilPublishInfo.txt")));
  EXPECT_TRUE(joinedInfo.contains(QStringLiteral("\r\nBoard Name: Top stencil\r\n")))
      << joinedInfo.toStdString();
  // The expected line is built with the same format functions and the same user format as the
  // window uses, so the check holds whatever date format the user format has. Fixing the clock is
  // what makes the minute predictable.
  EXPECT_TRUE(joinedInfo.contains(
      QStringLiteral("\r\nDate: ") + DateToStr(stamp.date(), userFormat()) +
      QStringLiteral(", time: ") +
      FormatDateTime(userFormat().ShortTimeFormat, stamp, userFormat()) + QStringLiteral("\r\n")));
  // One side alone had to have more than 100 holes in the checks above, so a package with both
  // sides' openings has to have more than 200.
  EXPECT_GT(back.Holes(), form->designer().StencilBoard ? 200 : 0);
}

// One window is taken through the checks in the order in which publishing meets them: nothing
// selected, bottom not mirrored, adjustment differing from the stored one. Each step puts its
// cause right afterwards, since the next question is reached only when the earlier checks pass.
TEST_F(PublishWindowTest, ChecksStopWithTheirMessageOrPanelAndTheScriptOfferRemembersItsBox) {
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4713"));
  // Nothing checked: the first check's message, as the command shows it.
  check(*form, false, false);
  {
    ScriptedMessages messages;
    // Goes through the button's handler and not PublishStencils, because the handler is what turns
    // a failed check into the message the user sees, with "Stencil could not be published due to:"
    // in front.
    form->btnPublishClick();
    EXPECT_EQ(
        messages.texts(),
        QStringList{"Stencil could not be published due to: No stencil selected - check off top "
                    "and/or bottom stencil"});
  }
  // Bottom without mirroring: the question sends the user to the Placement panel.
  check(*form, false, true);
  static_cast<QCheckBox*>(form->control(QStringLiteral("cbMirrorBottom")))->setChecked(false);
  {
    ScriptedMessages messages{mrFirstCommand};
    EXPECT_EQ(form->PublishStencils(), QStringLiteral("-1"));
    // A QStackedWidget is the parent of its pages, so the parent of one panel gives the stack, and
    // its current widget is the panel on show. The same test is used for panel 3 below.
    EXPECT_EQ(form->panel(2),
              static_cast<QStackedWidget*>(form->panel(1)->parentWidget())->currentWidget());
    EXPECT_TRUE(form->designer().fWarnedNoMirror);
  }
  static_cast<QCheckBox*>(form->control(QStringLiteral("cbMirrorBottom")))->setChecked(true);
  // The adjustment group switched on as the options dialog stores it ("1"): a configured
  // adjustment other than the one in use is questioned, and "No" goes to the reduction panel.
  {
    const QMap<QString, QString> stored{{QStringLiteral("UseSettings"), QStringLiteral("1")},
                                        {QStringLiteral("GrbAdjustment"), QStringLiteral("1")},
                                        {QStringLiteral("Adjustment"), QStringLiteral("-10")}};
    const auto saved = form->designer().readSetting;
    // The window reads its options through this function, so replacing it stores settings for the
    // next publish without touching a file. Keys that are not in the map come back as an empty
    // string. The map is captured by reference, so the saved function has to go back before the
    // block ends.
    form->designer().readSetting = [&stored](const QString& Key) { return stored.value(Key); };
    ScriptedMessages messages{mrFirstCommand + 1};
    EXPECT_EQ(form->PublishStencils(), QStringLiteral("-1"));
    // Exactly one question shows that the mirroring and selection checks now pass in silence and
    // that the adjustment question stops the run before anything is published.
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].caption, QStringLiteral("Adjustment of pads?"));
    EXPECT_EQ(form->panel(3),
              static_cast<QStackedWidget*>(form->panel(1)->parentWidget())->currentWidget());
    form->designer().readSetting = saved;
  }

  // No script applied: the offer comes; its box ticked turns it off for good.
  form->designer().fScriptTxt.clear();
  QString written;
  // Replaces the function that stores settings. The value for this one key is caught in a local
  // variable and other keys are ignored, so ticking the box can be checked without reading a
  // settings file.
  form->designer().writeSetting = [&](const QString& Key, const QString& Value) {
    if (Key == QLatin1String("AskForScriptOnPublish")) written = Value;
  };
  check(*form, true, false);
  form->designer().fisPB = false;  // one side only: the window closes after it
  CaptionAnswers answers({});
  // Ticks the box in each message that offers one. The script offer itself is still answered with
  // "No", as its caption is not in the map, so this also shows that the box is stored when the
  // offer is declined.
  answers.tickVerification = true;
  // The command is disabled while its run waits; a second click meanwhile starts nothing.
  QAction* publish = form->findChild<QAction*>(QStringLiteral("FilePublish"));
  ASSERT_TRUE(publish->isEnabled());
  int reentered = 0;
  answers.onMessage = [&](const MessageRequest& R) {
    // The success message appears while the publish that caused it is still waiting for an answer,
    // which makes it the moment to try a second click. If that click started another run, its own
    // success message would come back through this hook and the count would go past 1.
    if (!R.text.startsWith(QLatin1String("New stencil product created"))) return;
    EXPECT_FALSE(publish->isEnabled());
    form->btnPublishClick();
    ++reentered;
  };
  // The window must be visible first; otherwise the later check that it is no longer visible would
  // hold even if publishing had not closed it.
  form->show();
  form->btnPublishClick();
  EXPECT_EQ(reentered, 1);
  EXPECT_FALSE(form->isVisible()) << "every side went: the window closes";
  EXPECT_TRUE(publish->isEnabled());
  bool offered = false;
  for (const MessageRequest& r : answers.requests)
    if (r.caption == QLatin1String("Create stencil script from current product?")) {
      offered = true;
      EXPECT_EQ(r.kind, MsgKind::Information);
      EXPECT_EQ(r.buttons, (QStringList{"&Yes", "&No"}));
      EXPECT_EQ(r.verificationText, QStringLiteral("Do not show this message again"));
      EXPECT_EQ(r.text, QStringLiteral("Do you want to create a stencil script based on the "
                                       "settings for the recently published stencil?"));
    }
  EXPECT_TRUE(offered);
  EXPECT_EQ(written, QStringLiteral("0")) << "booleans of the section are 1 and 0";
  EXPECT_EQ(form->publishedNumbers(), QStringList{"4713pt"});
}

// Publishing has two stages: the stencil goes to the server, then the window may offer to save a
// script. The second stage fails here on purpose, and the test requires that the first still
// counts: the number is kept, the window closes, and the message names the script file and does
// not call the publishing failed.
TEST_F(PublishWindowTest, AScriptThatCannotBeSavedAfterPublishingEndsThePublishingAsDone) {
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4722"));
  auto* frames = static_cast<QTreeWidget*>(form->control(QStringLiteral("trFrames")));
  QTreeWidgetItem* campaign = nullptr;
  // The row's user data holds the frame's ID, and rows are looked up by it because the position in
  // the tree depends on what else the server lists.
  for (int i = 0; i < frames->topLevelItemCount() && !campaign; ++i)
    if (frames->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 10782) campaign = frames->topLevelItem(i);
  ASSERT_NE(campaign, nullptr);
  frames->setCurrentItem(campaign);
  {
    CaptionAnswers answers({});
    // Focusing the row is what takes the frame into the design, and messages can come up on the
    // way. They get an answerer of their own, so that the one used for publishing below records
    // the publishing alone.
    form->trFramesItemFocused(campaign);
  }
  // Emptied after the frame is chosen, because the script offer comes only when no script was
  // applied, and openBoard has just run one.
  form->designer().fScriptTxt.clear();
  check(*form, true, false);
  form->designer().fisPB = false;  // one side only: the window closes after it
  // The name the user gives leads nowhere: the script cannot be written.
  const QString target = QDir(StencilScriptsFolder()).filePath(QStringLiteral("Saved.tss"));
  // A symbolic link may point at something that does not exist, so creating it succeeds. Opening
  // it for writing then fails because no-such-folder is not there to hold the file. This does not
  // depend on the access rights of the user running the test.
  ASSERT_TRUE(QFile::link(fRoot.filePath(QStringLiteral("no-such-folder/Saved.tss")), target));
  CaptionAnswers answers({{QStringLiteral("Create stencil script from current product?"), mrFirstCommand}});
  ScriptedInputs inputs({QStringLiteral("Saved")});
  form->show();
  form->btnPublishClick();
  EXPECT_EQ(form->publishedNumbers(), QStringList{"4722pt"});
  EXPECT_FALSE(form->isVisible()) << "the stencil is published: the window closes";
  bool told = false;
  for (const MessageRequest& r : answers.requests) {
    told = told || r.text.contains(QLatin1String("Saved.tss"));
    EXPECT_FALSE(r.text.startsWith(QLatin1String("Stencil could not be published"))) << r.text.toStdString();
  }
  EXPECT_TRUE(told) << answers.texts().join('\n').toStdString();
}

// The counterpart for the other follow-up step: the stencil is published, then its frame is
// offered to the library and refused there. As with the script, the refusal is told to the user
// but must not turn the finished publishing into a failed one.
TEST_F(PublishWindowTest, AFrameTheLibraryRefusesAfterPublishingEndsThePublishingAsDone) {
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4723"));
  auto* frames = static_cast<QTreeWidget*>(form->control(QStringLiteral("trFrames")));
  form->FillFrameTree(true);
  QTreeWidgetItem* generic = nullptr;  // a frame of the entered size, offered to the library
  for (int i = 0; i < frames->topLevelItemCount() && !generic; ++i)
    if (frames->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 1) generic = frames->topLevelItem(i);
  ASSERT_NE(generic, nullptr);
  frames->setCurrentItem(generic);
  {
    CaptionAnswers answers({});
    form->trFramesItemFocused(generic);
  }
  for (const char* name : {"edtSizeX", "edtSizeY"})
    static_cast<QLineEdit*>(form->control(QString::fromLatin1(name)))->setText(QStringLiteral("584"));
  CreatorDesigner& d = form->designer();
  // With a script already applied the script offer stays away, which leaves the frame library as
  // the one follow-up step that can ask for an owner or a name.
  ASSERT_FALSE(d.fScriptTxt.isEmpty()) << "a script ran: no script is offered";
  check(*form, true, false);
  d.fisPB = false;  // one side only: the window closes after it
  // The stencil goes to the user's own company; the frame to one the server does not let the user change.
  d.allowOffice = true;
  const int32_t own = access->UserBrvCoID();
  int asked = 0;
  // The counter tells the two questions apart. If the user's company were 5, the first call would
  // return 5 for the stencil and the second 1005 for the frame, a company that is not the user's.
  // This relies on the stencil's owner being asked first.
  setStencilOwnerDialog([own, &asked](const QString&, const QString&, QString&) { return ++asked == 1 ? own : own + 1000; });
  CaptionAnswers answers({});
  ScriptedInputs inputs({QStringLiteral("Refused frame")});
  form->show();
  form->btnPublishClick();
  EXPECT_EQ(asked, 2) << "the frame was offered to the library";
  EXPECT_EQ(form->publishedNumbers(), QStringList{"4723pt"});
  EXPECT_FALSE(form->isVisible()) << "the stencil is published: the window closes";
  bool told = false;
  for (const MessageRequest& r : answers.requests) {
    told = told || r.text.contains(QLatin1String("another company"));
    EXPECT_FALSE(r.text.startsWith(QLatin1String("Stencil could not be published"))) << r.text.toStdString();
  }
  EXPECT_TRUE(told) << answers.texts().join('\n').toStdString();
}

// Takes a set of settings through the full circle: the script "Setup" is run on one product, the
// resulting design is saved as the script "Saved", and that is run on a second product. The two
// designers are then compared field by field, so a value lost in writing or reading shows up as a
// difference.
TEST_F(PublishWindowTest, ScriptMenuAndAScriptSavedOnOneProductRunOnAnother) {
  // One script in the folder: showing the designer adds the two demonstration scripts.
  std::unique_ptr<TfrmStencilCreator> a = openBoard(QStringLiteral("4714"));
  TStencilScriptSettings setup;
  setup.FrameId = -1;
  setup.SizeX = setup.SizeY = 584LL * kMm;
  // The values are chosen to differ from those openBoard has just applied with "Frame584": 150 um
  // against 120, sides placed apart against the same location, mirroring not horizontal against
  // horizontal. A setting that "Setup" fails to apply is therefore noticed and not hidden by the
  // earlier run.
  setup.Thickness = 150;
  setup.SameLocation = false;
  setup.JoinAutoPlace = false;
  setup.JoinHorizontal = false;
  setup.JoinDistance = 25 * kMm;
  setup.MirrorBottom = true;
  setup.MirrorHorizontally = false;
  setup.AdjustGlobal = true;
  setup.Adjustment = -10;
  setup.CornerRadius = 90;
  SaveStencilScript(StencilScriptsFolder(), QStringLiteral("Setup"), setup,
                    TStScriptWriter::Designer);

  // "Setup" was written after the window had been opened, so the menu has to be built again before
  // it can list it.
  a->BuildScriptMenu();
  // The menu: the folder's scripts, sorted, usable with data.
  QStringList names;
  for (QAction* act : a->scriptMenu()->actions()) {
    names << act->text();
    EXPECT_TRUE(act->isEnabled());
  }
  EXPECT_EQ(names, (QStringList{"Frame584", "Setup", "TrnDemoByCenter", "TrnDemoByFrame"}));
  EXPECT_TRUE(a->control(QStringLiteral("btnScripts"))->isEnabled());

  // Run "Setup" from the menu, then save the designer's settings under a new name.
  {
    CaptionAnswers answers({});
    // Index 1 is "Setup" because the list is sorted; the comparison of the names above pins that
    // order. Triggering the action takes the same way as a user picking the script.
    a->scriptMenu()->actions().at(1)->trigger();
  }
  CreatorDesigner& da = a->designer();
  EXPECT_FALSE(da.controls.sameLocation);
  EXPECT_NE(da.fTotMoveB, TQelPoint(0, 0))
      << "individual location moves the bottom data beside the top";
  EXPECT_EQ(da.fGlobalAdjust, -10);
  auto* frames = static_cast<QTreeWidget*>(a->control(QStringLiteral("trFrames")));
  QTreeWidgetItem* generic = nullptr;
  // The rows passed over are collected for the failure message alone, so that a server without the
  // expected frame shows what it listed instead.
  QStringList rows;
  for (int i = 0; i < frames->topLevelItemCount() && !generic; ++i) {
    rows << frames->topLevelItem(i)->text(0) + QLatin1Char('=') +
                frames->topLevelItem(i)->data(0, Qt::UserRole).toString();
    if (frames->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 10782)
      generic = frames->topLevelItem(i);
  }
  ASSERT_NE(generic, nullptr) << "the server's campaign frame: " << rows.join(", ").toStdString();
  auto* adjust = a->findChild<QSpinBox*>(QStringLiteral("seAdjust"));
  ASSERT_NE(adjust, nullptr);
  // The field is changed but not applied: the designer stays at -10. Saving must therefore write
  // the applied value and leave the 7 in the field, which is checked after the save here and again
  // by the -10 on the second product.
  adjust->setValue(7);
  {
    CaptionAnswers answers({});
    // With no current row there is no frame to write into the script, so saving stops with a
    // message and returns an empty result. The row is selected again afterwards for the save that
    // has to succeed.
    frames->setCurrentItem(nullptr);
    EXPECT_TRUE(a->SaveSettingsAsScript().isEmpty());
    EXPECT_EQ(answers.texts(), QStringList{"You must select a frame in the list."});
  }
  frames->setCurrentItem(generic);
  {
    CaptionAnswers answers({});
    a->trFramesItemFocused(generic);  // the campaign frame: the data's size and 2 cm
  }
  ASSERT_NE(StencilLayer(*da.StencilBoard, StLayerFrame), nullptr);
  // Measured now as the reference for the second product. Comparing the size as well as the ID
  // shows that the script brought the frame itself into the design and did not just select its
  // row.
  const int32_t frameWidth =
      FrameCuttingBox(*StencilLayer(*da.StencilBoard, StLayerFrame)).GetWidth();
  {
    ScriptedInputs inputs({QStringLiteral("Saved")});
    a->findChild<QAction*>(QStringLiteral("ActionCreateScriptFromSettings"))->trigger();
  }
  EXPECT_EQ(adjust->value(), 7) << "saving a script leaves the adjustment field alone";
  ASSERT_TRUE(QFile::exists(QDir(StencilScriptsFolder()).filePath(QStringLiteral("Saved.tss"))));
  names.clear();
  for (QAction* act : a->scriptMenu()->actions()) names << act->text();
  EXPECT_TRUE(names.contains(QStringLiteral("Saved"))) << "the menu is rebuilt";
  // Reads the file back the way a script run does, independently of the window, so a fault in
  // writing can be told from one in applying the settings.
  const TStencilScriptSettings saved = LoadStencilScript(
      QDir(StencilScriptsFolder()).filePath(QStringLiteral("Saved.tss")), TStScriptReader::Runner);
  const int genericId = generic->data(0, Qt::UserRole).toInt();
  EXPECT_EQ(saved.FrameId, genericId);

  // The saved script on another product gives the same settings.
  std::unique_ptr<TfrmStencilCreator> b = openBoard(QStringLiteral("4715"));
  {
    CaptionAnswers answers({});
    EXPECT_TRUE(b->RunScriptFile(QStringLiteral("Saved")));
  }
  const CreatorDesigner& db = b->designer();
  EXPECT_EQ(db.controls.sameLocation, da.controls.sameLocation);
  EXPECT_EQ(db.controls.dualHorizontal, da.controls.dualHorizontal);
  EXPECT_EQ(db.controls.spacingMm, da.controls.spacingMm);
  EXPECT_EQ(db.controls.mirrorHorizontal, da.controls.mirrorHorizontal);
  EXPECT_EQ(db.fMirrorBottom, da.fMirrorBottom);
  EXPECT_EQ(db.fTotMoveB, da.fTotMoveB) << "the bottom data moved alike";
  EXPECT_EQ(db.fFrameMove, da.fFrameMove) << "the frame moved alike";
  ASSERT_NE(StencilLayer(*db.StencilBoard, StLayerFrame), nullptr)
      << "the script's frame chosen again";
  EXPECT_EQ(FrameCuttingBox(*StencilLayer(*db.StencilBoard, StLayerFrame)).GetWidth(), frameWidth);
  EXPECT_EQ(db.fGlobalAdjust, -10);
  EXPECT_EQ(db.fStencilThickness, 150);
  EXPECT_EQ(db.controls.cornerRadiusUm, 90);
  auto* framesB = static_cast<QTreeWidget*>(b->control(QStringLiteral("trFrames")));
  ASSERT_NE(framesB->currentItem(), nullptr);
  EXPECT_EQ(framesB->currentItem()->data(0, Qt::UserRole).toInt(), genericId);

  // The script manager from the window: the scripts folder and the designer's thicknesses.
  QStringList listed;
  int thicknesses = 0;
  // Takes the place of running the dialog modally, so nothing waits for a user. An ASSERT in here
  // leaves just this function, not the test; the script names and the thickness count are gathered
  // before the first of them, so the checks after the call still have their values.
  b->scriptManagerExec = [&](TdlgAutoStencil& Dialog) {
    Dialog.FormShow();
    for (int i = 0; i < Dialog.eltScripts->topLevelItemCount(); ++i)
      listed << Dialog.eltScripts->topLevelItem(i)->text(0);
    thicknesses = Dialog.cbThickness->count();
    // A demonstration script previewed in the first library frame, fetched over the window's
    // connection at its size.
    const QList<QTreeWidgetItem*> demo =
        Dialog.eltScripts->findItems(QStringLiteral("TrnDemoByCenter"), Qt::MatchExactly);
    ASSERT_FALSE(demo.isEmpty());
    Dialog.eltScripts->setCurrentItem(demo.first());
    ASSERT_NE(Dialog.trFrames->currentItem(), nullptr);
    EXPECT_EQ(Dialog.trFrames->currentItem()->text(0), QStringLiteral("Demo frame 400 x 300"));
    TQelLayerItem* frame =
        Dialog.previewBoard() ? StencilLayer(*Dialog.previewBoard(), StLayerFrame) : nullptr;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FrameCuttingBox(*frame).GetWidth(), 400 * kMm);
  };
  {
    CaptionAnswers answers({});
    b->findChild<QAction*>(QStringLiteral("AutoScriptManager"))->trigger();
  }
  // Sorted here because the order of the rows in the dialog is not what is being checked, only
  // which scripts it lists.
  listed.sort();
  EXPECT_EQ(listed,
            (QStringList{"Frame584", "Saved", "Setup", "TrnDemoByCenter", "TrnDemoByFrame"}));
  EXPECT_EQ(thicknesses,
            static_cast<QComboBox*>(b->control(QStringLiteral("cbThickness")))->count());

  // Both demonstration scripts run to the end on this product, each in the first company frame.
  {
    CaptionAnswers answers({});
    EXPECT_TRUE(b->RunScriptFile(QStringLiteral("TrnDemoByCenter")))
        << answers.texts().join('\n').toStdString();
    // db is a reference to the live designer of the second window, so it shows the state after the
    // latest script. The checks between the two runs belong to the first demonstration script and
    // those after them to the second.
    EXPECT_TRUE(db.controls.joinTopBottom);
    EXPECT_EQ(db.fGlobalAdjust, -10);
    EXPECT_TRUE(b->RunScriptFile(QStringLiteral("TrnDemoByFrame")))
        << answers.texts().join('\n').toStdString();
    EXPECT_FALSE(db.controls.placeCenter);
    EXPECT_EQ(db.PlacementSettings().frameTopMm, 210.0);
    EXPECT_NE(StencilLayer(*db.StencilBoard, StLayerFrame), nullptr);
  }
}

// Works without a server or a product: the settings file is written by hand and a new window is
// opened for each state of it, since the options are taken over when a window starts. The three
// windows have the settings on, the master switch off, and then the corner group off as well.
TEST(CreatorOptions, StoredPreselectionAppliesWhenTheWindowStarts) {
  QTemporaryDir root;
  // Must come before ConfigIniPath is used, because the path is derived from this root. Otherwise
  // the settings would be written where the real application looks for them.
  setAppPathsRootForTesting(root.path());
  QDir().mkpath(QFileInfo(ConfigIniPath()).absolutePath());
  {
    QFile ini(ConfigIniPath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[Stencil]\r\nUseSettings=1\r\nGrbPreselect=1\r\nThickness=120\r\nOptionCoated="
        "1\r\nOptionElectroPolish=0\r\n"
        "GrbCornerRounding=1\r\nCornerRadius=150\r\n");
  }
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  EXPECT_EQ(static_cast<QComboBox*>(form.control(QStringLiteral("cbThickness")))->currentText(),
            QStringLiteral("120"));
  EXPECT_EQ(form.designer().fStencilThickness, 120);
  EXPECT_TRUE(static_cast<QCheckBox*>(form.control(QStringLiteral("cbCoated")))->isChecked());
  EXPECT_FALSE(static_cast<QCheckBox*>(form.control(QStringLiteral("cbPolish")))->isChecked());
  EXPECT_EQ(form.designer().controls.cornerRadiusUm, 150);
  // Without the master switch nothing but the warnings applies.
  TIniFile(ConfigIniPath())
      .WriteString(QStringLiteral("Stencil"), QStringLiteral("UseSettings"), QStringLiteral("0"));
  // The same file with one value changed: Thickness=120 and GrbPreselect=1 are still stored, so an
  // index of 0 shows that the master switch alone holds the preselection back.
  TfrmStencilCreator plain(nullptr, nullptr);
  plain.FormShow();
  EXPECT_EQ(static_cast<QComboBox*>(plain.control(QStringLiteral("cbThickness")))->currentIndex(),
            0);
  // The stored corner radius still starts the window while its group is on.
  EXPECT_EQ(plain.designer().controls.cornerRadiusUm, 150);
  TIniFile(ConfigIniPath())
      .WriteString(QStringLiteral("Stencil"), QStringLiteral("GrbCornerRounding"),
                   QStringLiteral("0"));
  TfrmStencilCreator unrounded(nullptr, nullptr);
  unrounded.FormShow();
  // With the group switched off the stored 150 is passed over and the window starts with its own
  // value of 70.
  EXPECT_EQ(unrounded.designer().controls.cornerRadiusUm, 70);
}

TEST_F(PublishWindowTest, OfficeNumberOnTheClipboardAndTheFrameStoredInTheLibrary) {
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4716"));
  CreatorDesigner& d = form->designer();
  // An office user chooses the owner; the product number goes to the clipboard.
  d.allowOffice = true;
  const int32_t own = access->UserBrvCoID();
  ASSERT_GT(own, 0);
  setStencilOwnerDialog([own](const QString&, const QString&, QString&) { return own; });
  check(*form, true, false);
  d.fisPB = false;
  // Emptied first, so that the number found afterwards must come from this publish and not from an
  // earlier copy.
  QGuiApplication::clipboard()->clear();
  {
    CaptionAnswers answers({});
    EXPECT_EQ(form->PublishStencils(), QStringLiteral("0"))
        << answers.texts().join('\n').toStdString();
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4716pt"));

  // The current frame into the library: the name question cancelled, the proposed "My Frame";
  // named, a frame whose file gerbv reads.
  TdmLumethZIV lumeth(*access);
  lumeth.GetStencilFrames();
  // The library may already hold frames, from the server's own data or from other tests, so the
  // number is compared with this one and not with a fixed count.
  const int before = lumeth.FDMTStencilFrames.RecordCount();
  {
    // An empty optional stands for the user cancelling the name question. This does not give up
    // the storing: the call still returns true and the frame goes in under the proposed name,
    // which is why two more frames are expected and not one.
    ScriptedInputs inputs({std::nullopt});
    EXPECT_TRUE(form->AddFrameToLibrary());
  }
  {
    ScriptedInputs inputs({QStringLiteral("Line 3 frame")});
    EXPECT_TRUE(form->AddFrameToLibrary());
  }
  // The list fetched earlier does not see what the window stored meanwhile, so it is fetched again
  // before counting and searching.
  lumeth.GetStencilFrames();
  EXPECT_EQ(lumeth.FDMTStencilFrames.RecordCount(), before + 2);
  TStencilFrameList frames;
  LoadStencilFrames(frames, lumeth.FDMTStencilFrames);
  const TStencilFrame* stored = nullptr;
  const TStencilFrame* proposed = nullptr;
  // Both frames are searched by name because nothing is promised about where new entries stand.
  // The pointers refer to entries of the list, so the list has to stay as it is while they are
  // used.
  for (qsizetype i = 0; i < frames.Count(); ++i) {
    if (frames.Items(i)->Name() == QLatin1String("Line 3 frame")) stored = frames.Items(i);
    if (frames.Items(i)->Name() == QLatin1String("My Frame")) proposed = frames.Items(i);
  }
  EXPECT_NE(proposed, nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_DOUBLE_EQ(stored->SizeX(), 584.0);
  EXPECT_EQ(stored->DefThick(), 120);
  std::unique_ptr<QBuffer> file = lumeth.GetStencilFrame(stored->Id());
  ASSERT_TRUE(file && !file->data().isEmpty());
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty())
    QEL_PEER_MISSING("gerbv");
  QTemporaryDir out;
  QFile gbr(out.filePath(QStringLiteral("frame.gbr")));
  ASSERT_TRUE(gbr.open(QIODevice::WriteOnly));
  gbr.write(file->data());
  gbr.close();
  EXPECT_EQ(run(QStringLiteral("gerbv"),
                {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"),
                 out.filePath(QStringLiteral("frame.png")), gbr.fileName()}),
            QString());
  EXPECT_FALSE(QImage(out.filePath(QStringLiteral("frame.png"))).isNull());
}

// Execute opens its own window and returns when that closes, so openBoard cannot be used and the
// user's part has to be played from a timer. The product is published here by hand for the same
// reason.
TEST_F(PublishWindowTest, ExecuteReturnsTheNumberPublishedLast) {
  std::unique_ptr<TQelBoard> board = protelBoard();
  QByteArray archive = productArchive(*board, QStringLiteral("ProductName=Protel"), {});
  QBuffer zip(&archive);
  zip.open(QIODevice::ReadOnly);
  const int id = fBrowser->PublishProduct(
      QStringLiteral("ProductName=Protel\r\nProductTypeID=1\r\nProductNumber=4717"), 0, &zip, {});
  ASSERT_GT(id, 0);
  TtrnProduct prod(QStringLiteral("ProductName=Protel"));
  prod.SetProdID(id);
  // Execute gets nothing but the product object, so the number has to be in it. openBoard sets the
  // number in the designer instead.
  prod.SetProdNr(QStringLiteral("4717"));
  CaptionAnswers answers({});
  bool driven = false;
  // The window runs modally: once it has started (and no server call waits), the user's steps
  // are taken and Publish pressed.
  QTimer poll;
  poll.setInterval(50);
  // Execute blocks in its own event loop, but timers still fire there, which is how this function
  // gets to the window. It tries again every 50 ms until the window is visible, has finished
  // starting and is not waiting for the server; acting earlier would meet a design that is not
  // loaded yet.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TfrmStencilCreator*>(w);
      if (!form || !form->isVisible() || !form->designer().fIsFormActivated || form->serverBusy())
        continue;
      // Stopped before the first step, because publishing talks to the server and shows messages,
      // and the timer could fire again meanwhile and take the steps a second time.
      poll.stop();
      driven = true;
      form->RunScriptFile(QStringLiteral("Frame584"));
      static_cast<QLineEdit*>(form->control(QStringLiteral("edtIdTopName")))->setText("Top");
      static_cast<QLineEdit*>(form->control(QStringLiteral("edtIdBotName")))->setText("Bottom");
      check(*form, true, true);
      form->findChild<QAction*>(QStringLiteral("FilePublish"))->trigger();
      // A window that stayed open would keep Execute waiting: close it in any case.
      if (form->isVisible()) form->close();
      return;
    }
  });
  poll.start();
  const QString number = TfrmStencilCreator::Execute(&prod, QString(), QString(), access.get());
  // Separates the two ways of failing: if the window was never found ready, the returned number
  // says nothing about publishing.
  EXPECT_TRUE(driven);
  EXPECT_EQ(number, QStringLiteral("4717pb")) << answers.texts().join('\n').toStdString();
}

TEST(CreatorScripts, FileModeMenuWaitsForPasteData) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  ScriptedMessages messages;
  TfrmStencilCreator form(nullptr, nullptr);
  form.FormShow();
  // An empty scripts folder gets the two demonstration scripts; without data they cannot run.
  QStringList names;
  for (QAction* a : form.scriptMenu()->actions()) {
    names << a->text();
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
  EXPECT_EQ(names, (QStringList{"TrnDemoByCenter", "TrnDemoByFrame"}));
  QBuffer data;
  // QBuffer ignores setData once it is open, so the content has to be set before open.
  data.setData(corpusBytes(kProtel + QStringLiteral("GTS")));
  data.open(QIODevice::ReadOnly);
  ASSERT_TRUE(form.designer().LoadPasteFile(true, QStringLiteral("/files/SE_SG_IF_V2.GTS"), data));
  // The file is loaded directly into the designer, past the window's own load button, so the
  // window has to be told to bring its controls and menu into line with the new data.
  form.syncControls();
  for (QAction* a : form.scriptMenu()->actions())
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(PublishWindowTest, APartlyFailedRunReportsWhatWasPublished) {
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4718"));
  CreatorDesigner& d = form->designer();
  // The bottom's openings gone after the checks' facts were taken: the top goes, the bottom is
  // refused before the server sees it.
  TQelLayerItem* bottom = StencilLayer(*d.StencilBoard, StLayerPasteBottom);
  ASSERT_NE(bottom, nullptr);
  // Empties the layer but leaves fisPB set, so the design still claims to have a bottom. The
  // checks let both sides through, the top is published, and the lack of data is noticed when the
  // bottom's turn comes.
  bottom->Clear();
  CaptionAnswers answers({});
  EXPECT_EQ(form->PublishStencils(), QStringLiteral("-1"));
  // back() on an empty vector is undefined, so the test stops here if no message came at all.
  ASSERT_FALSE(answers.requests.empty());
  const MessageRequest& last = answers.requests.back();
  EXPECT_EQ(last.kind, MsgKind::Error);
  EXPECT_TRUE(last.text.startsWith(QStringLiteral("No data is found for bottom stencil.")))
      << last.text.toStdString();
  // The user has to learn that one stencil exists despite the error. The same number is also kept
  // in the list and as the window's result, and the server knows it, while the bottom's number is
  // not found there.
  EXPECT_TRUE(last.text.endsWith(QStringLiteral("Published before the error: 4718pt.")))
      << last.text.toStdString();
  EXPECT_EQ(form->publishedNumbers(), QStringList{"4718pt"});
  EXPECT_EQ(form->MRPProdNr(), QStringLiteral("4718pt")) << "what Execute returns";
  EXPECT_GT(fBrowser->GetProductId(QStringLiteral("4718pt")), 0);
  EXPECT_LE(fBrowser->GetProductId(QStringLiteral("4718pb")), 0);
}

namespace {

// The separate dark areas of a picture, each by its pixel count: four-connected dark pixels.
std::vector<int> darkBlobs(const QImage& image) {
  std::vector<int> blobs;
  // One flag for each pixel, row by row: pixel (x, y) is at y * width + x. The factors are widened
  // before multiplying, so a large picture cannot overflow an int.
  std::vector<char> seen(size_t(image.width()) * size_t(image.height()), 0);
  // Reads one byte per pixel, so the picture must be in an 8-bit grey format; the caller converts
  // it first. Values below 128 count as dark, which splits the softened edge pixels about evenly
  // between opening and background.
  const auto dark = [&](int x, int y) { return image.constScanLine(y)[x] < 128; };
  for (int y0 = 0; y0 < image.height(); ++y0)
    for (int x0 = 0; x0 < image.width(); ++x0) {
      if (seen[size_t(y0) * size_t(image.width()) + size_t(x0)] || !dark(x0, y0)) continue;
      int size = 0;
      std::vector<QPoint> todo{QPoint(x0, y0)};
      // A pixel is marked when it is put on the list and not when it is taken off. Otherwise two
      // neighbours could both add it and it would be counted twice.
      seen[size_t(y0) * size_t(image.width()) + size_t(x0)] = 1;
      while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        ++size;
        // Diagonal neighbours are left out, so areas that meet just at a corner stay separate. A
        // dark 2 x 2 square gives one area of 4; two single pixels touching at a corner give two
        // areas of 1.
        for (const QPoint n : {QPoint(p.x() + 1, p.y()), QPoint(p.x() - 1, p.y()),
                               QPoint(p.x(), p.y() + 1), QPoint(p.x(), p.y() - 1)}) {
          if (n.x() < 0 || n.y() < 0 || n.x() >= image.width() || n.y() >= image.height()) continue;
          char& s = seen[size_t(n.y()) * size_t(image.width()) + size_t(n.x())];
          if (s || !dark(n.x(), n.y())) continue;
          s = 1;
          todo.push_back(n);
        }
      }
      blobs.push_back(size);
    }
  return blobs;
}

// Flattens the layer's sets into one list, in the order of the sets and of the features in them.
// The pointers still belong to the layer, so the list must be fetched again once the layer's
// features have been replaced, as the test below does after the adjustment.
std::vector<const TQelFeature*> featuresOf(const TQelLayerItem& Layer) {
  std::vector<const TQelFeature*> out;
  for (qsizetype s = 0; s < Layer.SetCount(); ++s)
    for (qsizetype i = 0; i < Layer.FSets.GetItem(s)->FeatureCount(); ++i)
      out.push_back(Layer.FSets.GetItem(s)->FFeatures.GetItem(i));
  return out;
}

}  // namespace

// A board whose pads are drawn as strokes, as some CAD systems export them: each pad is one
// opening when it is clicked, boxed, reduced and published, and its area ratio is the pad's.
TEST_F(PublishWindowTest, PadsDrawnAsStrokesAreOneOpeningEachFromClickToPublish) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the numbers below are written with a point
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4720"), strokedBoard());
  CreatorDesigner& d = form->designer();
  ASSERT_TRUE(d.fisPT && d.fisPB);
  const std::vector<StrokedPad> pastePads = strokedLayer(true, true);
  TQelLayerItem& paste = *StencilLayer(*d.StencilBoard, StLayerPasteTop);
  std::vector<TQelBox> boxes, want;
  for (const TQelFeature* f : featuresOf(paste)) boxes.push_back(f->BoundBox);
  for (const StrokedPad& p : pastePads) want.push_back(p.box());
  // Orders boxes by west, south, east and north edge. The layer and the pad list need not name the
  // pads in the same order, so both are sorted alike before they are compared as wholes.
  const auto order = [](const TQelBox& a, const TQelBox& b) {
    return std::tie(a.W, a.S, a.E, a.N) < std::tie(b.W, b.S, b.E, b.N);
  };
  std::sort(boxes.begin(), boxes.end(), order);
  std::sort(want.begin(), want.end(), order);
  EXPECT_EQ(boxes, want) << "150 pads, 150 openings on their pads";
  EXPECT_EQ(StencilLayer(*d.StencilBoard, StLayerPasteBottom)->FeatureCount(), 40);
  // The ratios are the pads': the smallest, an SO-8 opening 0.5 x 1.9 mm at 120 um, is 1.6.
  EXPECT_EQ(d.ratios.areaText, QStringLiteral("1.6"));
  EXPECT_NE(d.ratios.areaColour, RatioColour::Red);

  // A click takes the pad under it, a box the pads inside it.
  const StrokedPad& chip = pastePads[0];
  form->InsertPanelExecute(7);
  static_cast<QAbstractButton*>(form->control(QStringLiteral("rbDelTop")))->click();
  auto* select = static_cast<QAbstractButton*>(form->control(QStringLiteral("rowDelete0")));
  // A click toggles a checkable button, so it is clicked only when it is not on already.
  if (!select->isChecked()) select->click();
  TQelLayerItem* selection = StencilLayer(*d.StencilBoard, 4097);
  // A quarter of a stroke's width inside the pad's upper right corner, thus within the outermost
  // stroke. With w = 2, h = 1 and d = 0.4 the point is 0.9 to the right of the centre and 0.4
  // above it. The whole pad must be selected from there, not the one stroke that was hit.
  const TQelPoint inside(chip.centre.X + chip.w / 2 - chip.d / 4,
                         chip.centre.Y + chip.h / 2 - chip.d / 4);  // on one stroke
  // Press and release at the same point count as a click; the call further down gives two
  // different corners and so draws a selection box.
  form->releaseLeft(inside, inside);
  ASSERT_EQ(selection->FeatureCount(), 1);
  EXPECT_EQ(featuresOf(*selection)[0]->BoundBox, chip.box());
  const TQelBox both(chip.centre.X - 2 * kMm, chip.centre.Y - kMm, chip.centre.X + 3 * kMm,
                     chip.centre.Y + kMm);
  form->releaseLeft(TQelPoint(both.W, both.S), TQelPoint(both.E, both.N));
  EXPECT_EQ(selection->FeatureCount(), 2) << "the chip's two pads";
  form->InsertPanelExecute(3);

  // -10 % against the paste as loaded: each opening 90 % of its pad, one opening per pad still.
  {
    CaptionAnswers answers({});
    static_cast<QAbstractButton*>(form->control(QStringLiteral("rbOrigRef")))->click();
    auto* adjustAll = static_cast<QAbstractButton*>(form->control(QStringLiteral("cbAdjustAll")));
    if (!adjustAll->isChecked()) adjustAll->click();
    static_cast<QSpinBox*>(form->control(QStringLiteral("seAdjust")))->setValue(-10);
    auto* apply = static_cast<QAbstractButton*>(form->control(QStringLiteral("btnApply")));
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
  }
  ASSERT_EQ(d.fGlobalAdjust, -10);
  const TQelLayerItem& loaded = *StencilLayer(*d.StencilBoard, 289);  // the paste as loaded
  std::map<std::pair<int32_t, int32_t>, int64_t> padArea;
  // The pads are keyed by their location, because an adjustment changes an opening's size around
  // its place and leaves the location as it was. The lookup below thus finds the original of each
  // reduced opening without relying on the order.
  for (const TQelFeature* f : featuresOf(loaded))
    padArea[{f->Location().X, f->Location().Y}] = f->Area();
  const std::vector<const TQelFeature*> openings = featuresOf(paste);
  ASSERT_EQ(openings.size(), pastePads.size());
  double reduced = 0;
  for (const TQelFeature* f : openings) {
    const auto c = padArea.find({f->Location().X, f->Location().Y});
    ASSERT_NE(c, padArea.end());
    // The percentage applies to the area. Taking 10 % off both sides would leave 0.9 * 0.9 = 0.81
    // of the area and fail here. The small tolerance allows for rounding to whole units.
    EXPECT_NEAR(double(f->Area()) / c->second, 0.9, 0.002);
    reduced += f->Area();
  }

  check(*form, true, true);
  {
    CaptionAnswers answers({});
    EXPECT_EQ(form->PublishStencils(), QStringLiteral("0"))
        << answers.texts().join('\n').toStdString();
  }

  // The published paste: one flash per pad, no strokes, and gerbv sees 150 separate openings of
  // the reduced area.
  ZipArchive zip(archiveOf(QStringLiteral("4720pt")), ZipArchive::Mode::Read);
  QString member;
  for (const QString& name : zip.Names())
    if (name.endsWith(QLatin1String("-pt.gbr"))) member = name;
  ASSERT_FALSE(member.isEmpty()) << zip.Names().join(' ').toStdString();
  const QByteArray gerber = zip.Read(member);
  ASSERT_FALSE(gerber.isEmpty());
  // The package's paste file carries the frame too: the openings are its set "SolderPasteTop".
  const QByteArray openingSet = gerber.mid(gerber.indexOf("G04 LNSolderPasteTop*"));
  int flashes = 0, draws = 0;
  // The set begins with its own marker at position 0, so the search for the next one starts at 1;
  // what lies between is this set alone. In Gerber D03 flashes an aperture and D01 draws with it,
  // so 150 flashes and no draws mean one shape per pad and no strokes left.
  for (const QByteArray& line : openingSet.left(openingSet.indexOf("G04 LN", 1)).split('\n')) {
    flashes += line.contains("D03");
    draws += line.contains("D01");
  }
  EXPECT_EQ(flashes, 150);
  EXPECT_EQ(draws, 0);
  if (!peerPresent(QStringLiteral("gerbv"))) return;
  QTemporaryDir out;
  QFile file(out.filePath(member));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(gerber);
  file.close();
  TQelBox window = paste.CalculateBoundingBox(true);
  // One more millimetre all round keeps the outermost openings clear of the picture's edge, where
  // they would be cut and lose area.
  window.Expand(kMm);
  constexpr double kFineDpi = 600;  // fine enough for an SO-8 opening's 0.47 mm
  const QString png = out.filePath(QStringLiteral("paste.png"));
  // Board units in an inch. gerbv takes its origin and window size in inches, and the same figure
  // turns pixels back into board units below.
  const double in = 25.4e6;
  ASSERT_EQ(
      run(gerbv(),
          {"-x", "png", "-o", png, "-B0",
           QStringLiteral("-O%1x%2").arg(window.W / in, 0, 'f', 4).arg(window.S / in, 0, 'f', 4),
           QStringLiteral("-W%1x%2")
               .arg(window.GetWidth() / in, 0, 'f', 4)
               .arg(window.GetHeight() / in, 0, 'f', 4),
           "-D" + QString::number(kFineDpi), "-b#FFFFFF", "-f#000000FF", file.fileName()}),
      QString());
  // darkBlobs reads one byte per pixel, so the picture is converted from whatever format the file
  // was loaded in.
  const QImage picture = QImage(png).convertToFormat(QImage::Format_Grayscale8);
  const std::vector<int> blobs = darkBlobs(picture);
  EXPECT_EQ(blobs.size(), 150u) << "one opening per pad";
  // The side of a pixel in board units, about 42333 at 600 dpi. The dark pixel count times its
  // square is therefore in the same unit as the sum of the features' areas. A 0.47 mm side is
  // about 11 pixels wide, and the 3 % allowance takes up what the edges gain or lose.
  const double pixel = 25.4e6 / kFineDpi;
  const double dark = std::accumulate(blobs.begin(), blobs.end(), 0.0) * pixel * pixel;
  EXPECT_NEAR(dark / reduced, 1.0, 0.03) << "the openings' area as reduced";
}

// A product without article or description: the designer shows the quoted placeholders where their
// texts go, and the published stencil carries neither. Frame texts are stroked into the package's
// paste file, so the published frame is compared, as gerbv draws it, with the publish of the same
// frame whose article and description places were taken out: not a pixel may differ.
TEST_F(PublishWindowTest, AProductWithoutDescriptionPublishesNoPlaceholder) {
  if (!peerPresent(QStringLiteral("gerbv"))) return;
  std::unique_ptr<TfrmStencilCreator> form = openBoard(QStringLiteral("4721"));
  CreatorDesigner& d = form->designer();
  check(*form, true, false);
  d.fisPB = false;
  // The script's frame has places for the number, article, name and company, 5 mm apart; a
  // description goes under them, as a library frame has it. The number, which differs from one
  // publish to the next, moves away from the others.
  ASSERT_TRUE(d.fTextList);
  std::set<int32_t> tags;
  int32_t top = 0;
  for (qsizetype i = 0; i < d.fTextList->Count(); ++i) {
    TStencilText& t = *d.fTextList->Items(i);
    tags.insert(t.fDCode);
    top = std::max(top, t.fPoint.Y);
    // The number's text is put far to the right, outside the 200 mm wide window compared below. It
    // differs between the two publishes and would otherwise count as a difference.
    if (t.fDCode == 50) t.fPoint.X += 300 * kMm;
  }
  // Pins down which places the script's frame has. If that set changes, the test stops here and
  // does not go on to compare pictures that no longer show what is meant.
  ASSERT_EQ(tags, (std::set<int32_t>{50, 52, 54, 56}));
  d.fTextList->Add(std::make_unique<TStencilText>(TQelPoint(5 * kMm, top + 5 * kMm), 5 * kMm, 55));
  // Changing the list of places does not alter the drawn frame by itself; the texts are generated
  // anew from it here, and again after places have been removed.
  d.ReplaceFrameTexts(true, false);
  QStringList shown;
  TQelLayerItem& frame = *StencilLayer(*d.StencilBoard, StLayerFrame);
  for (qsizetype s = 0; s < frame.SetCount(); ++s)
    for (qsizetype i = 0; i < frame.FSets.GetItem(s)->FeatureCount(); ++i)
      if (auto* t =
              dynamic_cast<const TQelFeTextItem*>(frame.FSets.GetItem(s)->FFeatures.GetItem(i)))
        shown << t->Text();
  EXPECT_TRUE(shown.contains(QStringLiteral("\"Product article\"")))
      << shown.join('|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("\"Product description\"")))
      << shown.join('|').toStdString();

  // The texts' corner of the frame, the number left out.
  const TQelPoint corner(d.fFrameMove.X + 4 * kMm, d.fFrameMove.Y + 9 * kMm);
  // The upper edge lies 11 mm above the highest original place, counting the corner's own 9 mm, so
  // the description added 5 mm above that place is inside. Were a placeholder published for it, it
  // would show in this window.
  const TQelBox window(corner.X, corner.Y, corner.X + 200 * kMm, corner.Y + top + 2 * kMm);
  QTemporaryDir out;
  // Publishes the current design and returns the picture of the text corner, taken from the
  // package fetched back from the server. It is used twice on the same window, so the two pictures
  // differ only by what was changed in the design in between.
  const auto publishedFrame = [&]() {
    const QString before = form->publishedNumbers().join(' ');
    {
      CaptionAnswers answers({});
      EXPECT_EQ(form->PublishStencils(), QStringLiteral("0"))
          << answers.texts().join('\n').toStdString();
    }
    // The second publish finds the first number taken and gets another one. Checking that the list
    // has changed makes sure that the package read next is the one just made, and the file named
    // after its number does not overwrite the earlier one.
    EXPECT_NE(form->publishedNumbers().join(' '), before);
    const QString number = form->publishedNumbers().value(form->publishedNumbers().size() - 1);
    ZipArchive zip(archiveOf(number), ZipArchive::Mode::Read);
    const QString path = out.filePath(number + QStringLiteral(".gbr"));
    for (const QString& name : zip.Names()) {
      if (!name.endsWith(QLatin1String("-pt.gbr"))) continue;
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(zip.Read(name));
    }
    QString errors;
    const QImage picture = render(path, window, &errors);
    EXPECT_EQ(errors, QString());
    return picture;
  };
  const QImage published = publishedFrame();

  // The same frame without places for article and description.
  for (qsizetype i = d.fTextList->Count() - 1; i >= 0; --i)
    if (d.fTextList->Items(i)->fDCode == 54 || d.fTextList->Items(i)->fDCode == 55)
      d.fTextList->Delete(i);
  d.ReplaceFrameTexts(true, false);
  const QImage reference = publishedFrame();
  ASSERT_FALSE(reference.isNull());
  // The loops below use one pair of coordinates for both pictures, so the sizes have to agree
  // before the pixels are read.
  ASSERT_EQ(published.size(), reference.size());
  int dark = 0, differing = 0;
  for (int y = 0; y < reference.height(); ++y)
    for (int x = 0; x < reference.width(); ++x) {
      dark += reference.constScanLine(y)[x] < 128;
      differing += published.constScanLine(y)[x] != reference.constScanLine(y)[x];
    }
  // Two blank pictures would agree as well. Demanding dark pixels shows that the window really
  // covers texts that were drawn, which gives the zero below its meaning.
  EXPECT_GT(dark, 500) << "the window holds the product's name";
  EXPECT_EQ(differing, 0);
}

// Stored options that adjust against copper cannot hold for a paste file, which brings no copper:
// loading one chooses the original paste as reference, a frame's default reduction is applied
// against it, and the published information says so.
TEST_F(PublishWindowTest, APasteFileIsAdjustedAgainstThePasteAndThePublishedInformationSaysSo) {
  {
    // Written before the window is made, as the options are read when it starts. The three
    // switches turn on the settings, the adjustment group and copper as the reference, the choice
    // that loading a paste file must then override.
    TIniFile ini(ConfigIniPath());
    for (const char* key : {"UseSettings", "GrbAdjustment", "AdjustByCopper"})
      ini.WriteString(StencilSection, QString::fromLatin1(key), QStringLiteral("1"));
    // The stored reduction is the frame's: publishing asks nothing about a difference.
    ini.WriteString(StencilSection, QStringLiteral("Adjustment"), QStringLiteral("-10"));
  }
  CaptionAnswers answers({});
  // No product is given, just the connection, so the window starts without a board. The paste
  // comes from a file, while the frames and the publishing still use the server.
  TfrmStencilCreator form(nullptr, access.get());
  form.show();
  form.FormShow();
  CreatorDesigner& d = form.designer();
  ASSERT_TRUE(d.controls.copperAsReference) << "the stored options choose copper";
  {
    ScriptedInputs inputs({},
                          {corpusDir() + QStringLiteral("/") + kProtel + QStringLiteral("GTS")});
    // The click asks for a file, and the scripted inputs answer with the path: their second list
    // is for file choices, the first for typed texts, which is empty here.
    static_cast<QPushButton*>(form.control(QStringLiteral("btnLoadGerberTop")))->click();
  }
  ASSERT_TRUE(d.fisPT) << answers.texts().join('|').toStdString();
  EXPECT_TRUE(static_cast<QRadioButton*>(form.control(QStringLiteral("rbOrigRef")))->isChecked());
  EXPECT_FALSE(
      static_cast<QRadioButton*>(form.control(QStringLiteral("rbCopperRef")))->isChecked());

  // The company's frame, which reduces by 10 %.
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("trFrames"));
  QTreeWidgetItem* library = nullptr;
  for (int i = 0; i < tree->topLevelItemCount() && !library; ++i)
    if (tree->topLevelItem(i)->text(0) == QLatin1String("Demo frame 584 x 584"))
      library = tree->topLevelItem(i);
  ASSERT_NE(library, nullptr);
  tree->setCurrentItem(library);
  form.trFramesItemFocused(library);
  ASSERT_TRUE(d.fisFrame) << answers.texts().join('|').toStdString();
  // The reduction comes from the frame's own default and equals the stored -10, so publishing sees
  // no difference to question. It also shows that the reduction was applied although the design
  // has no copper to measure against.
  ASSERT_EQ(d.fGlobalAdjust, -10);

  static_cast<QLineEdit*>(form.control(QStringLiteral("edtIdTopName")))
      ->setText(QStringLiteral("Top stencil"));
  auto* type = static_cast<QComboBox*>(form.control(QStringLiteral("cbType")));
  type->setCurrentIndex(2);
  emit type->activated(2);
  check(form, true, false);
  EXPECT_EQ(form.PublishStencils(), QStringLiteral("0"))
      << answers.texts().join('\n').toStdString();
  ASSERT_EQ(form.publishedNumbers().size(), 1);
  const QByteArray bytes = archiveOf(form.publishedNumbers().first());
  ASSERT_FALSE(bytes.isEmpty());
  const QString info = Codec1252::decode(
      ZipArchive(bytes, ZipArchive::Mode::Read).Read(QStringLiteral("StencilPublishInfo.txt")));
  // Without a product there is no number to name as the source, so the text begins with the path
  // of the loaded file, where the product tests above find "PCB product number".
  EXPECT_TRUE(info.startsWith(QStringLiteral("Stencil created based on files. FileName(s): ") +
                              corpusDir()))
      << info.toStdString();
  EXPECT_TRUE(info.contains(
      QStringLiteral("\r\nOverall reduction: -10. Adjusted with original paste as reference.\r\n")))
      << info.toStdString();
}
