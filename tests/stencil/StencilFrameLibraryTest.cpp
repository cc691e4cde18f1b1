// The frame library's model: the editor's checks, texts, outline pick and saves, and the
// manager's rows, deleting, activating, download and upload, against the local server.
#include "backend/BackendFixture.h"
#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "stencil/uStencilFrameEditor.h"
#include "stencil/uStencilFrameManager.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPublish.h"
#include "ScopedUserFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kMm = 1000000;

std::unique_ptr<TStencilFrame> frame(int32_t id,
                                     int32_t owner,
                                     int32_t thick,
                                     int32_t red,
                                     double x,
                                     double y,
                                     const char* name,
                                     bool active = true,
                                     bool licensed = false) {
  return std::make_unique<TStencilFrame>(id, owner, thick, red, 1, x, y, QString::fromLatin1(name),
                                         owner ? QStringLiteral("Co %1").arg(owner) : QString(),
                                         active, licensed, false);
}

TStencilFrameList genericFrames() {
  TStencilFrameList list;
  list.Add(frame(1, 0, 120, 10, 0, 0, "Generic frame, number only"));
  list.Add(frame(2, 0, -1, -1, 0, 0, "Generic frame with texts"));
  return list;
}

const TStencilFrame* byId(const TStencilFrameList& list, int32_t id) {
  for (qsizetype i = 0; i < list.Count(); ++i)
    if (list.Items(i)->Id() == id) return list.Items(i);
  return nullptr;
}

QByteArray frameFile(int32_t w, int32_t h) {
  TQelBoard board(true);
  MakeFrameOutlineLayer(w, h, board);
  StencilLayer(board, StLayerFrame)->CalculateBoundingBox(true);
  return ExportStencilFrameGerber(*StencilLayer(board, StLayerFrame))->data();
}

// A frame file without an outline aperture 90: a closed 100 x 80 mm rectangle and an open line.
const QByteArray kNoOutlineFile =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.200000*%\n%ADD11C,0.500000*%\n"
    "D10*\nX0Y0D02*\nX100000000Y0D01*\nX100000000Y80000000D01*\nX0Y80000000D01*\nX0Y0D01*\n"
    "D11*\nX10000000Y10000000D02*\nX30000000Y10000000D01*\nM02*\n";

FrameTextChecks checks(std::initializer_list<FrameTextBox> boxes) {
  FrameTextChecks c{};
  for (FrameTextBox b : boxes) c[size_t(b)] = true;
  return c;
}

}  // namespace

TEST(StencilFrameEditor, ValidationOrderAndSizeLimits) {
  TStencilFrameList list = genericFrames();
  StencilFrameEditor e(&list, {}, -1);
  e.Start();
  EXPECT_EQ(e.ValidateFrame(), QStringLiteral("Type a name for the Stencil frame"));
  e.fields.name = QStringLiteral("My frame");
  EXPECT_EQ(e.ValidateFrame(), QStringLiteral("No frame selected"));
  e.fields.sizeX = QStringLiteral("300");
  e.fields.sizeY = QStringLiteral("250,5");  // either decimal separator
  e.FocusTemplate(byId(list, 1));
  ASSERT_NE(e.FrameLayer(), nullptr);
  EXPECT_EQ(e.FrameLayer()->CalculateBoundingBox(false).GetHeight(), 250500000);
  EXPECT_EQ(e.ValidateFrame(), QStringLiteral("2"));  // the generic frame carries the number mark
  // clang-format off
  const struct { const char* x; const char* y; } kBadSizes[] = {
      {"0", "250"}, {"-5", "250"}, {"300", "2000.5"}, {"3000", "250"}, {"abc", "250"}, {"", "250"}};
  // clang-format on
  for (const auto& c : kBadSizes) {
    SCOPED_TRACE(c.x + std::string(" x ") + c.y);
    e.fields.sizeX = QString::fromLatin1(c.x);
    e.fields.sizeY = QString::fromLatin1(c.y);
    EXPECT_EQ(e.ValidateFrame(), QStringLiteral("Frame size not specified correctly"));
  }
  e.fields.sizeX = QStringLiteral("3000");  // beyond 32 bits in nanometres
  EXPECT_THROW(e.GetFrameSizeNm(), ERangeError);
  e.fields.sizeX = QStringLiteral("2000");
  e.fields.sizeY = QStringLiteral("1");
  EXPECT_EQ(e.GetFrameSizeNm(), TQelPoint(2000 * kMm, 1 * kMm));
  EXPECT_EQ(e.ValidateFrame(), QStringLiteral("2"));
  e.ClearTexts();
  EXPECT_EQ(e.ValidateFrame(),
            QStringLiteral(
                "You must add the location for the Brenvik product number, for identification."));
  // Without the mark nothing is saved, even past the check (no server is called here).
  EXPECT_FALSE(e.SaveFrame());
  EXPECT_EQ(StencilFrameEditor(&list, {}, 5).ValidateFrame(),
            QStringLiteral("Type a name for the Stencil frame"));
}

// An edited frame's size reads in the user's number format and is read back as the same size: a
// fixed decimal comma, then the system's own (ctest runs this again under a German locale).
TEST(StencilFrameEditor, SizeInTheUsersNumberFormat) {
  TStencilFrameList list;
  list.Add(frame(500, 7, 120, 10, 350.5, 250.25, "Owned frame"));
  inCommaAndSystemFormats([&] {
    StencilFrameEditor e(&list, {}, 500);
    ScriptedMessages messages;  // no server here: the frame file is not found
    e.Start();
    EXPECT_EQ(e.fields.sizeX, ScopedUserFormat::inUserFormat(QStringLiteral("350.5")));
    EXPECT_EQ(e.fields.sizeY, ScopedUserFormat::inUserFormat(QStringLiteral("250.25")));
    EXPECT_EQ(e.GetFrameSizeNm(), TQelPoint(350500000, 250250000));
  });
}

TEST(StencilFrameEditor, ThicknessItemsAndTemplateRows) {
  TStencilFrameList list = genericFrames();
  StencilFrameEditor e(&list, {}, -1);
  const QStringList items = e.ThicknessItems();
  ASSERT_GT(items.size(), 10);
  EXPECT_EQ(ThicknessItemValue(items[0]), -1);  // "Not defined"
  // clang-format off
  const struct { int32_t um; const char* shown; } kCases[] = {
      {30, "30*"}, {150, "150"}, {300, "300*"}, {80, "80"}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.um);
    const int i = SelectDefaultThickness(items, c.um, 0);
    EXPECT_EQ(items[i], QString::fromLatin1(c.shown));
  }
  EXPECT_EQ(SelectDefaultThickness(items, 0, 5), 0);
  EXPECT_EQ(SelectDefaultThickness(items, -1, 5), 0);
  EXPECT_EQ(SelectDefaultThickness(items, 999, 5), 5);  // no match leaves the list as it was

  // A starred thickness goes into the record as its number.
  e.fields.thickness = SelectDefaultThickness(items, 30, 0);
  e.fields.defRed = true;
  e.fields.adjustment = -12;
  std::unique_ptr<TStencilFrame> f = e.FrameFromFields();
  EXPECT_EQ(f->DefThick(), 30);
  EXPECT_EQ(f->DefRed(), 12);
  e.fields.thickness = 0;
  e.fields.defRed = false;
  f = e.FrameFromFields();
  EXPECT_EQ(f->DefThick(), -1);
  EXPECT_EQ(f->DefRed(), -1);

  list.Add(frame(1001, 0, 30, -1, 584.4, 583.5, "Library"));
  list.Add(frame(1003, 0, 120, 10, 520, 520, "Retired", false));
  list.Add(frame(3, 5001, 120, 10, 400, 300, "Own"));
  list.Add(frame(10782, 0, 120, 0, 0, 0, "Campaign frame"));
  std::vector<FrameTemplateRow> rows = FrameTemplateRows(list, -1);
  ASSERT_EQ(rows.size(), 3u);  // public and active, never the campaign frame
  EXPECT_EQ(rows[0].caption, QStringLiteral("Generic frame"));
  EXPECT_EQ(rows[0].size, QStringLiteral("Enter size"));
  EXPECT_TRUE(rows[0].red);
  EXPECT_EQ(rows[1].caption, QStringLiteral("Annotated frame"));
  EXPECT_EQ(rows[1].thickness, QString());
  EXPECT_EQ(rows[1].reduction, QString());
  EXPECT_EQ(rows[2].size, QStringLiteral("584x584"));  // whole millimetres, ties to even
  EXPECT_EQ(rows[2].thickness, QStringLiteral("30"));
  rows = FrameTemplateRows(list, 3);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].reduction, QStringLiteral("-10"));
}

TEST(StencilFrameEditor, TextsPlacedFiveMillimetresApartFreeTextFirst) {
  TStencilFrameList list = genericFrames();
  StencilFrameUser user;
  user.companyName = QStringLiteral("Demo Electronics AS");
  StencilFrameEditor e(&list, user, -1);
  e.Start();
  const TQelPoint at(50 * kMm, 40 * kMm);
  const auto three =
      checks({FrameTextBox::Free, FrameTextBox::ProductNumber, FrameTextBox::Company});
  EXPECT_FALSE(
      e.PlaceTexts(at, three, QStringLiteral("5"), QStringLiteral("Free")));  // no frame yet

  e.fields.sizeX = e.fields.sizeY = QStringLiteral("300");
  e.FocusTemplate(byId(list, 1));
  e.ClearTexts();
  ASSERT_FALSE(e.fIsBvNo);
  ASSERT_TRUE(e.PlaceTexts(at, three, QStringLiteral("2,5"), QStringLiteral("Free")));
  EXPECT_TRUE(e.fIsBvNo);
  ASSERT_EQ(e.fTextList.Count(), 2);
  EXPECT_EQ(e.fTextList.Items(0)->fDCode, 50);
  EXPECT_EQ(e.fTextList.Items(0)->fPoint, TQelPoint(at.X, at.Y + 5 * kMm));
  EXPECT_EQ(e.fTextList.Items(0)->fPadSize, 2500000);
  EXPECT_EQ(e.fTextList.Items(1)->fDCode, 56);
  EXPECT_EQ(e.fTextList.Items(1)->fPoint, TQelPoint(at.X, at.Y + 10 * kMm));
  // The free text at the click, on an aperture tagged above every other.
  const TQelFeature* free = nullptr;
  int32_t highest = 0;
  TQelLayerItem* layer = e.FrameLayer();
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
    for (qsizetype i = 0; i < layer->FSets.GetItem(s)->FeatureCount(); ++i) {
      const TQelFeature* f = layer->FSets.GetItem(s)->FFeatures.GetItem(i);
      if (f->Name() == u"Free") free = f;
    }
  for (qsizetype i = 0; i < layer->FShapes.Count(); ++i)
    highest = std::max(highest, layer->FShapes.GetItem(i)->Tag());
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->Location(), at);
  EXPECT_EQ(free->Shape()->Tag(), 91);  // one above the outline's 90, the highest then
  EXPECT_EQ(highest, 100);              // the bold font of the fixed texts came after
  // The outline keeps its aperture 90 through the texts.
  EXPECT_EQ(dynamic_cast<const TQelFeLine*>(layer->FSets.GetItem(0)->FFeatures.GetItem(0))
                ->Shape()
                ->Tag(),
            90);

  // The cursor rectangle: widest text, the last text's height less 0.05 mm per text.
  const TQelPoint one =
      e.MeasureTexts(checks({FrameTextBox::ProductNumber}), QStringLiteral("5"), QString());
  const TQelPoint two =
      e.MeasureTexts(checks({FrameTextBox::ProductNumber, FrameTextBox::ProductName}),
                     QStringLiteral("5"), QString());
  EXPECT_GT(one.X, 0);
  EXPECT_EQ(two.Y, one.Y - 2 * 50000);
  EXPECT_EQ(e.MeasureTexts({}, QStringLiteral("5"), QString()), TQelPoint(0, 0));

  e.ClearTexts();
  EXPECT_EQ(e.fTextList.Count(), 0);
  EXPECT_FALSE(e.fIsBvNo);
}

TEST(StencilFrameEditor, LoadedFrameFileAndOutlinePick) {
  TStencilFrameList list = genericFrames();
  StencilFrameEditor e(&list, {}, -1);
  e.Start();
  e.StartLoadFromGerber();
  {
    ScriptedMessages messages;
    // A file that is not Gerber is skipped without a word.
    EXPECT_FALSE(
        e.LoadFrameGerber("just some text\nnot gerber\n", QStringLiteral("/tmp/notes.txt")));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(e.FrameLayer(), nullptr);
  }
  {
    // 600 x 550 mm with the size fields at 0: the size is offered, Yes takes it.
    ScriptedMessages messages{mrFirstCommand};
    ASSERT_TRUE(e.LoadFrameGerber(frameFile(600 * kMm, 550 * kMm), QStringLiteral("frame.gbr")));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(
        messages.texts()[0].endsWith(QStringLiteral("\r\nSize of gerber frame is: 600x550")));
    EXPECT_EQ(e.fields.sizeX, QStringLiteral("600"));
    EXPECT_EQ(e.fields.sizeY, QStringLiteral("550"));
    EXPECT_FALSE(e.fields.selectOutlineEnabled);
  }
  {
    // No outline aperture: the user picks it. An open line is refused, the rectangle accepted.
    ScriptedMessages messages{mrFirstCommand + 1};  // keep the sizes
    ASSERT_TRUE(e.LoadFrameGerber(kNoOutlineFile, QStringLiteral("nod90.gbr")));
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(
        messages.texts()[0].startsWith(QStringLiteral("Please select the desired outline")));
    EXPECT_TRUE(e.fields.selectOutlineEnabled);
    EXPECT_FALSE(e.fIsBvNo);
  }
  {
    ScriptedMessages messages;
    EXPECT_FALSE(e.PickOutline(TQelBox(15 * kMm, 9 * kMm, 16 * kMm, 11 * kMm)));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral(
                  "The selected outline is not closed and cannot be selected as the frame outline. "
                  "Please contact your local sales office for support.")});
    EXPECT_EQ(StencilLayer(*e.Board(), StLayerHighlight), nullptr);
    EXPECT_FALSE(e.PickOutline(TQelBox(40 * kMm, 40 * kMm, 41 * kMm, 41 * kMm)));  // nothing there
  }
  {
    ScriptedMessages messages{mrYes};
    ASSERT_TRUE(e.PickOutline(TQelBox(-1 * kMm, 30 * kMm, 1 * kMm, 31 * kMm)));  // the left edge
    EXPECT_FALSE(e.fields.treeEnabled);
    EXPECT_FALSE(e.fields.selectOutlineEnabled);
    // The outline's four lines are on aperture 90 now, nothing else is.
    const TQelLayerItem* layer = e.FrameLayer();
    int onOutline = 0, total = 0;
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
      for (qsizetype i = 0; i < layer->FSets.GetItem(s)->FeatureCount(); ++i) {
        ++total;
        onOutline += layer->FSets.GetItem(s)->FFeatures.GetItem(i)->Shape()->Tag() == 90;
      }
    EXPECT_EQ(onOutline, 4);
    EXPECT_EQ(total, 5);
  }
  {
    // Declined: the sizes are cleared and the tree is back.
    ScriptedMessages messages{mrFirstCommand + 1, mrNo};
    e.StartLoadFromGerber();
    ASSERT_TRUE(e.LoadFrameGerber(kNoOutlineFile, QStringLiteral("nod90.gbr")));
    EXPECT_FALSE(e.PickOutline(TQelBox(-1 * kMm, 30 * kMm, 1 * kMm, 31 * kMm)));
    EXPECT_EQ(e.fields.sizeX, QStringLiteral("0"));
    EXPECT_TRUE(e.fields.treeEnabled);
  }
}

// Several files chosen at once make one frame layer: here the outline from one file and the
// product-number mark from another, a text file between them skipped.
TEST(StencilFrameEditor, SeveralChosenFilesMakeOneFrameLayer) {
  TStencilFrameList list = genericFrames();
  StencilFrameEditor e(&list, {}, -1);
  e.Start();
  e.StartLoadFromGerber();
  const QByteArray numberMark =
      "%FSLAX46Y46*%\n%MOMM*%\n%ADD50C,5.000000*%\nD50*\nX20000000Y20000000D03*\nM02*\n";
  ScriptedMessages messages{mrFirstCommand};  // take the layer's size
  ASSERT_TRUE(e.LoadFrameGerbers({{frameFile(400 * kMm, 300 * kMm), QStringLiteral("outline.gbr")},
                                  {"just some text\n", QStringLiteral("notes.txt")},
                                  {numberMark, QStringLiteral("marks.gbr")}}));
  const TQelStepItem& step = *e.Board()->Step();
  int frameLayers = 0;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    EXPECT_GE(step.FLayers.GetItem(i)->LayerID(), 0) << "nothing left set aside";
    frameLayers += step.FLayers.GetItem(i)->LayerID() == StLayerFrame;
  }
  EXPECT_EQ(frameLayers, 1);
  EXPECT_TRUE(e.fIsBvNo) << "the second file's mark counts";
  EXPECT_EQ(e.fields.sizeX, QStringLiteral("400"));
  EXPECT_EQ(e.fields.sizeY, QStringLiteral("300"));
  // The mark's file has no outline of its own: its hint comes, then the one size question.
  ASSERT_EQ(messages.texts().size(), 2);
  EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Please select the desired outline")));
  EXPECT_TRUE(messages.texts()[1].endsWith(QStringLiteral("Size of gerber frame is: 400x300")));
  int outline = 0;
  const TQelLayerItem* frame = e.FrameLayer();
  for (qsizetype s = 0; s < frame->FSets.Count(); ++s)
    for (qsizetype i = 0; i < frame->FSets.GetItem(s)->FeatureCount(); ++i)
      outline += frame->FSets.GetItem(s)->FFeatures.GetItem(i)->Shape()->Tag() == 90;
  EXPECT_EQ(outline, 4) << "the first file's outline is still there";
}

TEST(StencilFrameEditor, UsableAreaCentredOnTheFrame) {
  TStencilFrameList list = genericFrames();
  StencilFrameEditor e(&list, {}, -1);
  e.Start();
  e.fields.sizeX = QStringLiteral("400");
  e.fields.sizeY = QStringLiteral("300");
  e.FocusTemplate(byId(list, 1));
  e.fields.keepX = 320;
  e.fields.keepY = 240;
  e.AddKeep();
  const TQelLayerItem* keep = StencilLayer(*e.Board(), StLayerKeepIn);
  ASSERT_NE(keep, nullptr);
  ASSERT_EQ(keep->FeatureCount(), 4);
  const auto* first = dynamic_cast<const TQelFeLine*>(keep->FSets.GetItem(0)->FFeatures.GetItem(0));
  ASSERT_NE(first, nullptr);
  // South-west to north-west first; the frame box includes the 0.01 mm outline pen.
  EXPECT_NEAR(first->Location().X, 40 * kMm, 10000);
  EXPECT_NEAR(first->Location().Y, 30 * kMm, 10000);
  EXPECT_NEAR(first->EndLocation().Y, 270 * kMm, 10000);
  EXPECT_EQ(first->Shape()->Tag(), 97);
  EXPECT_EQ(dynamic_cast<const TQelShPrimitive*>(first->Shape())->Width(), 0);
  e.AddKeep();
  EXPECT_EQ(keep->FeatureCount(), 8);
  e.ClearKeep();
  EXPECT_EQ(keep->FeatureCount(), 0);
}

// --- against the local server --------------------------------------------------------------------

namespace {

class FrameLibraryServerTest : public BackendTest {
protected:
  void login(const char* user) {
    access->Login(QString::fromLatin1(user), kDemoPassword);
    fUser = StencilFrameUserOfSession();
    LoadStencilFrames(fList);
  }
  QString path(const QString& name) const { return fDir.filePath(name); }
  QByteArray fileBytes(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A new generic-frame based frame with the number mark and a usable area, saved.
  int32_t saveNewFrame(const QString& name,
                       const QString& x,
                       const QString& y,
                       std::initializer_list<int> answers = {}) {
    StencilFrameEditor e(&fList, fUser, -1);
    e.Start();
    e.fields.name = name;
    e.fields.sizeX = x;
    e.fields.sizeY = y;
    e.FocusTemplate(byId(fList, 2));
    e.fields.keepX = 100;
    e.fields.keepY = 80;
    e.AddKeep();
    fPlacedTexts.clear();
    for (qsizetype i = 0; i < e.fTextList.Count(); ++i)
      fPlacedTexts.push_back({e.fTextList.Items(i)->fDCode, e.fTextList.Items(i)->fPoint});
    EXPECT_EQ(e.ValidateFrame(), QStringLiteral("2"));
    ScriptedMessages messages(answers);
    return e.SaveFrame() ? e.SavedFrameId() : -1;
  }

  QTemporaryDir fDir;
  StencilFrameUser fUser;
  TStencilFrameList fList;
  std::vector<std::pair<int32_t, TQelPoint>> fPlacedTexts;
};

}  // namespace

TEST_F(FrameLibraryServerTest, NewFrameIsPostedInHundredthsAndReadsBack) {
  login("demo");
  ASSERT_EQ(fUser.brvCoId, 5001);
  const int32_t id =
      saveNewFrame(QStringLiteral("Posted frame"), QStringLiteral("400.25"), QStringLiteral("325"));
  ASSERT_GT(id, 0);
  const TStencilFrame* f = byId(fList, id);  // the list was reloaded
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->OwnerId(), 5001);  // a customer's frame is the customer's company's
  EXPECT_DOUBLE_EQ(f->SizeX(), 400.25);
  EXPECT_DOUBLE_EQ(f->SizeY(), 325.0);
  EXPECT_EQ(f->DefThick(), 120);  // as the template had it
  EXPECT_EQ(f->DefRed(), 10);
  EXPECT_TRUE(f->Active());
  ASSERT_EQ(fPlacedTexts.size(), 4u);

  // The file: outline 90, number mark 50, zero-width usable-area lines 97; loaded again the
  // texts come back where they were placed.
  std::unique_ptr<QBuffer> file;
  ASSERT_TRUE(DownloadFrameGerber(id, file));
  const QByteArray bytes = file->data();
  EXPECT_TRUE(bytes.contains("%ADD90C,"));
  EXPECT_TRUE(bytes.contains("%ADD50C,5.0"));
  EXPECT_TRUE(bytes.contains("%ADD97C,0.0"));
  std::unique_ptr<TQelBoard> board;
  QString code;
  ASSERT_TRUE(LoadStencilLayer(board, *file, StLayerFrame, nullptr, code, QStringLiteral("frame")));
  EXPECT_TRUE(code.isEmpty());
  TStencilTextList texts;
  ASSERT_TRUE(PlaceFrameTexts(10000, *board, {}, texts));
  std::vector<std::pair<int32_t, TQelPoint>> loaded;
  for (qsizetype i = 0; i < texts.Count(); ++i)
    loaded.push_back({texts.Items(i)->fDCode, texts.Items(i)->fPoint});
  std::sort(loaded.begin(), loaded.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::sort(fPlacedTexts.begin(), fPlacedTexts.end(),
            [](auto& a, auto& b) { return a.first < b.first; });
  EXPECT_EQ(loaded, fPlacedTexts);
}

TEST_F(FrameLibraryServerTest, OwnerQuestionOfOfficeUsers) {
  login("office");
  ASSERT_TRUE(fUser.allowOffice);
  // Cancel stores nothing; Public gives owner 0; a chosen customer owns the frame.
  const qsizetype before = fList.Count();
  EXPECT_EQ(saveNewFrame(QStringLiteral("Cancelled"), QStringLiteral("300"), QStringLiteral("300"),
                         {mrCancel}),
            -1);
  LoadStencilFrames(fList);
  EXPECT_EQ(fList.Count(), before);
  const int32_t pub = saveNewFrame(QStringLiteral("Public frame"), QStringLiteral("300"),
                                   QStringLiteral("300"), {mrFirstCommand});
  ASSERT_GT(pub, 0);
  EXPECT_EQ(byId(fList, pub)->OwnerId(), 0);
  StencilOwnerDialog previous =
      setStencilOwnerDialog([](const QString&, const QString&, QString& company) {
        company = QStringLiteral("Partner Assembly Ltd");
        return 5002;
      });
  const int32_t theirs = saveNewFrame(QStringLiteral("Partner's frame"), QStringLiteral("300"),
                                      QStringLiteral("300"), {mrFirstCommand + 1});
  setStencilOwnerDialog(std::move(previous));
  ASSERT_GT(theirs, 0);
  EXPECT_EQ(byId(fList, theirs)->OwnerId(), 5002);
  EXPECT_EQ(byId(fList, theirs)->CompanyName(), QStringLiteral("Partner Assembly Ltd"));
}

TEST_F(FrameLibraryServerTest, EditingChangesTheRecordOnly) {
  login("demo");
  const int32_t id =
      saveNewFrame(QStringLiteral("To edit"), QStringLiteral("350"), QStringLiteral("250"));
  ASSERT_GT(id, 0);
  std::unique_ptr<QBuffer> before;
  ASSERT_TRUE(DownloadFrameGerber(id, before));

  StencilFrameEditor e(&fList, fUser, id);
  e.Start();
  EXPECT_EQ(e.Caption(), QStringLiteral("Modify stencil frame"));
  EXPECT_FALSE(e.fields.sizeEnabled);
  EXPECT_EQ(e.fields.name, QStringLiteral("To edit"));
  EXPECT_EQ(e.fields.keepX, 280);
  EXPECT_EQ(e.fields.keepY, 200);
  EXPECT_EQ(e.ThicknessItems()[e.fields.thickness], QStringLiteral("120"));
  EXPECT_TRUE(e.fIsBvNo);  // the file's number mark
  e.fields.name = QStringLiteral("Edited");
  e.fields.thickness = SelectDefaultThickness(e.ThicknessItems(), 30, 0);
  e.fields.defRed = false;
  EXPECT_EQ(e.ValidateFrame(), QStringLiteral("1"));
  ASSERT_TRUE(e.SaveFrame());
  const TStencilFrame* f = byId(fList, id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Name(), QStringLiteral("Edited"));
  EXPECT_EQ(f->DefThick(), 30);
  EXPECT_EQ(f->DefRed(), -1);
  EXPECT_DOUBLE_EQ(f->SizeX(), 350.0);
  std::unique_ptr<QBuffer> after;
  ASSERT_TRUE(DownloadFrameGerber(id, after));
  EXPECT_EQ(after->data(), before->data());

  // A frame the customer may not change: the server refuses, the list stays as the server has it.
  StencilFrameEditor standard(&fList, fUser, 10646);
  standard.Start();
  standard.fields.name = QStringLiteral("Taken over");
  EXPECT_THROW(standard.SaveFrame(), EBackendError);
  EXPECT_EQ(byId(fList, 10646)->Name(), QStringLiteral("Standard 400 x 300"));
}

TEST_F(FrameLibraryServerTest, RefusedNewFrameKeepsTheEditorsTexts) {
  login("viewer");  // a user of the demo company without the right to publish
  StencilFrameEditor e(&fList, fUser, -1);
  e.Start();
  e.fields.name = QStringLiteral("Not allowed");
  e.fields.sizeX = e.fields.sizeY = QStringLiteral("300");
  e.FocusTemplate(byId(fList, 2));
  ASSERT_EQ(e.fTextList.Count(), 4);
  const qsizetype features = e.FrameLayer()->FeatureCount();
  EXPECT_THROW(e.SaveFrame(), EBackendError);
  // Still texts, not marks: saving again after the rights are sorted out writes the same file.
  EXPECT_EQ(e.fTextList.Count(), 4);
  EXPECT_EQ(e.FrameLayer()->FeatureCount(), features);
  EXPECT_FALSE(FrameHasNumberMark(*e.Board()));
}

TEST_F(FrameLibraryServerTest, ManagerRowsDeleteAndActive) {
  login("demo");
  fList.Add(frame(7, 0, 120, 10, 300, 300, "Built in"));
  std::vector<FrameManagerRow> rows;
  ASSERT_TRUE(FrameManagerRows(fList, fUser, rows));
  for (const FrameManagerRow& r : rows) EXPECT_TRUE(r.id != 1 && r.id != 2);
  const auto row = [&](int32_t id) -> const FrameManagerRow* {
    for (const FrameManagerRow& r : rows)
      if (r.id == id) return &r;
    return nullptr;
  };
  ASSERT_NE(row(1003), nullptr);
  EXPECT_TRUE(row(1003)->grey);
  EXPECT_FALSE(row(1003)->checked);
  EXPECT_TRUE(row(7)->red);
  EXPECT_EQ(row(7)->size, QString());  // the built-in frames show no columns
  // The company's own frames are ticked; the standard ones beside them are not offered in the
  // designer, so their boxes are neither ticked nor to be ticked.
  ASSERT_NE(row(2001), nullptr);
  EXPECT_TRUE(row(2001)->checked);
  EXPECT_FALSE(row(2001)->fixed);
  EXPECT_EQ(row(2001)->size, QStringLiteral("400x300"));
  EXPECT_FALSE(row(10646)->checked);
  EXPECT_TRUE(row(10646)->fixed);
  EXPECT_TRUE(row(10646)->grey);
  EXPECT_EQ(row(10646)->size, QStringLiteral("400x300"));
  EXPECT_EQ(row(10646)->company, QString());  // a customer sees no company or ID column

  {
    // A public frame is not the customer's to delete: only the refusal.
    ScriptedMessages messages;
    EXPECT_FALSE(DeleteManagedFrame(fList, *byId(fList, 10646), fUser));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral(
                  "You may not delete a frame which is not owned by your company.")});
  }
  const int32_t id =
      saveNewFrame(QStringLiteral("Short-lived"), QStringLiteral("300"), QStringLiteral("300"));
  ASSERT_GT(id, 0);
  {
    ScriptedMessages messages{mrFirstCommand + 1};  // No
    EXPECT_FALSE(DeleteManagedFrame(fList, *byId(fList, id), fUser));
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Are you sure you want to delete the frame "
                                                  "named: Short-lived? - You can´t undo this."));
  }
  // The check box reaches the server and comes back with the list.
  SetManagedFrameActive(fList, *const_cast<TStencilFrame*>(byId(fList, id)), false);
  EXPECT_FALSE(byId(fList, id)->Active());
  SetManagedFrameActive(fList, *const_cast<TStencilFrame*>(byId(fList, id)), true);
  EXPECT_TRUE(byId(fList, id)->Active());
  {
    ScriptedMessages messages{mrFirstCommand};
    EXPECT_TRUE(DeleteManagedFrame(fList, *byId(fList, id), fUser));
    EXPECT_EQ(byId(fList, id), nullptr);
  }
  // Another company's frame stays refused by the server even if the client let it through.
  auto partner = loggedIn(QStringLiteral("partner"));
  EXPECT_TRUE(error([&] {
                TdmBrowserZIV(*partner).DeleteStencilFrame(2001);
              }).contains(QStringLiteral("another company")));
}

TEST_F(FrameLibraryServerTest, OfficeRowsAndSort) {
  login("office");
  StencilOwnerDialog previous =
      setStencilOwnerDialog([](const QString&, const QString&, QString&) { return 5001; });
  const int32_t made = saveNewFrame(QStringLiteral("For the demo company"), QStringLiteral("300"),
                                    QStringLiteral("300"), {mrFirstCommand + 1});
  setStencilOwnerDialog(std::move(previous));
  ASSERT_GT(made, 0);
  std::vector<FrameManagerRow> rows;
  ASSERT_TRUE(FrameManagerRows(fList, fUser, rows));
  // An office user sees the companies' frames, with company and ID columns; no public ones.
  ASSERT_FALSE(rows.empty());
  for (const FrameManagerRow& r : rows) EXPECT_NE(r.frame->OwnerId(), 0) << r.id;
  const auto shown = [&](const QString& filter) {
    QList<int32_t> ids;
    for (const FrameManagerRow& r : rows)
      if (FrameManagerRowMatches(r, filter)) ids << r.id;
    return ids;
  };
  EXPECT_EQ(shown(QString()).size(), qsizetype(rows.size()));
  const QList<int32_t> partner = shown(QStringLiteral("PARTNER"));  // the company column
  EXPECT_TRUE(partner.contains(2003));
  EXPECT_FALSE(partner.contains(2001));
  const auto numbered =
      std::find_if(rows.begin(), rows.end(), [](const FrameManagerRow& r) { return r.id >= 100; });
  ASSERT_NE(numbered, rows.end());
  EXPECT_TRUE(shown(QString::number(numbered->id)).contains(numbered->id));  // the ID column
  EXPECT_TRUE(shown(QStringLiteral("nobody like this")).isEmpty());

  // An office list without any owned frame: the user is told and no rows come.
  TStencilFrameList publicOnly = genericFrames();
  ScriptedMessages messages;
  EXPECT_FALSE(FrameManagerRows(publicOnly, fUser, rows));
  EXPECT_EQ(messages.texts().size(), 1);
}

// Without a job folder the user picks where a frame file goes and which file goes up (a file of
// the frame's name in the current folder goes up unasked); with one, files go and come unasked.
TEST_F(FrameLibraryServerTest, DownloadAndUploadThroughTheJobFolderOrADialog) {
  login("demo");
  const QString folder = fDir.path();
  {
    ScriptedInputs inputs({}, {path(QStringLiteral("1001-pf.gbr"))});
    EXPECT_EQ(DownloadManagedFrame(1001, QString()), path(QStringLiteral("1001-pf.gbr")));
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    EXPECT_EQ(inputs.fileRequests()[0].title, QStringLiteral("Save your stencil frame."));
    EXPECT_EQ(inputs.fileRequests()[0].fileName, QStringLiteral("1001-pf.gbr"));
  }
  const QByteArray library = fileBytes(QStringLiteral("1001-pf.gbr"));
  {
    // The library frame is as large as the list says, 584 x 584 mm.
    QBuffer data;
    data.setData(library);
    std::unique_ptr<TQelBoard> board;
    QString code;
    ASSERT_TRUE(
        LoadStencilLayer(board, data, StLayerFrame, nullptr, code, QStringLiteral("frame")));
    EXPECT_EQ(code, QString());  // it has its outline aperture 90
    const TQelBox box = StencilLayer(*board, StLayerFrame)->CalculateBoundingBox(false);
    EXPECT_EQ(box.GetWidth(), 584 * kMm);
    EXPECT_EQ(box.GetHeight(), 584 * kMm);
  }
  {
    // Into the job folder without a question.
    QTemporaryDir job;
    ScriptedInputs inputs;
    const QString expected = QDir(job.path()).filePath(QStringLiteral("1001-pf.gbr"));
    EXPECT_EQ(DownloadManagedFrame(1001, job.path()), expected);
    EXPECT_TRUE(inputs.fileRequests().empty());
    QFile f(expected);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), library);
  }
  // A frame of the company's that has no file yet.
  QBuffer empty;
  empty.open(QIODevice::ReadWrite);
  const int32_t bare = TdmBrowserZIV(*access).PostStencilFrame(
      TZivStencilFrame::Create(5001, QStringLiteral("No file yet"), 30000, 30000, 120, -1, 1,
                               false),
      empty);
  ASSERT_GT(bare, 0);
  const QString bareName = QString::number(bare) + QStringLiteral("-pf.gbr");
  {
    ScriptedMessages messages;  // the frame has no file: the user is told, nothing asked
    EXPECT_EQ(DownloadManagedFrame(bare, folder), QString());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0],
              QStringLiteral("No frame file found for this file. Contact your sales office or Tarnis Support."));
  }
  {
    // A file whose name lacks the ID: asked; Cancel sends nothing.
    ScriptedInputs inputs({}, {path(QStringLiteral("1001-pf.gbr"))});
    ScriptedMessages messages{mrFirstCommand + 1};
    EXPECT_FALSE(UploadManagedFrame(bare, QString()));
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    EXPECT_EQ(inputs.fileRequests()[0].fileName, bareName);
    std::unique_ptr<QBuffer> none;
    EXPECT_FALSE(DownloadFrameGerber(bare, none));
  }
  const auto upload = [&](const QString& dir, const QByteArray& bytes) {
    QFile f(QDir(dir).filePath(bareName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const auto onServer = [&] {
    std::unique_ptr<QBuffer> now;
    return DownloadFrameGerber(bare, now) && now ? now->data() : QByteArray();
  };
  {
    // The frame's own file in the job folder goes up unasked.
    QTemporaryDir job;
    upload(job.path(), library);
    ScriptedInputs inputs;
    ScriptedMessages messages;
    EXPECT_TRUE(UploadManagedFrame(bare, job.path()));
    EXPECT_TRUE(inputs.fileRequests().empty());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(onServer(), library);
  }
  {
    // Without a job folder the frame's file in the current folder goes up unasked.
    QTemporaryDir current;
    const QByteArray other = library + QByteArrayLiteral("G04 second*\n");
    upload(current.path(), other);
    const QString before = QDir::currentPath();
    QDir::setCurrent(current.path());
    ScriptedInputs inputs;
    const bool sent = UploadManagedFrame(bare, QString());
    QDir::setCurrent(before);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(inputs.fileRequests().empty());
    EXPECT_EQ(onServer(), other);
  }
  {
    ScriptedInputs inputs({}, {path(QStringLiteral("1001-pf.gbr"))});
    ScriptedMessages messages{mrFirstCommand};
    EXPECT_TRUE(UploadManagedFrame(bare, QString()));
    EXPECT_EQ(onServer(), library);
  }
  // The job folder is none by default.
  const QString ini = path(QStringLiteral("settings.ini"));
  EXPECT_EQ(StencilFrameFolder(TIniFile(ini)), QString());
  TIniFile(ini).WriteString(QStringLiteral("Stencil"), QStringLiteral("FrameFolder"), folder);
  EXPECT_EQ(StencilFrameFolder(TIniFile(ini)), folder);
}
