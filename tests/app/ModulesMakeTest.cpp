// What the modules after the order make, on a real board whose data lies far from the origin, as a
// customer's often does: the stencil's openings inside its frame and centred as Place says (the
// published files drawn by gerbv), the pallet's machining program in its product (unzip, and the
// G-code interpreter), and assembly data back after Save when the product is opened again.

#include "ModulesOnProduct.h"
#include "PeerRequired.h"
#include "Rs274Run.h"
#include "TestPaths.h"
#include "assembly/AdmModel.h"
#include "assemblyadm/dlgADM.h"
#include "backend/LoggedInServerTest.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelProdFile.h"
#include "cadreaders/QelPnPParser.h"
#include "fixtures/PalletStock.h"
#include "fixtures/dlgPallet.h"
#include "orders/NewUserAnswers.h"
#include "platform/Clock.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "readers/QelInParser.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPublish.h"
#include "stencil/uStencilTypes.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr int32_t kMm = 1000000;
// Where the customer's CAD left the board: far up and right of the origin.
const TQelPoint kFar(250 * kMm, 180 * kMm);
const QString kProtel = QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.");

QByteArray corpusFile(const QString& ext) {
  QFile f(corpusDir() + kProtel + ext);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString run(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(-1);
  if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

// The protel board's copper, masks, paste (the mask openings), contour and through holes, every
// layer moved by kFar. Null when the corpus is missing.
std::unique_ptr<TQelBoard> farBoard(bool withPaste = true) {
  std::unique_ptr<TQelBoard> board;
  // clang-format off
  const struct { const char* ext; int32_t id; } kFiles[] = {
      {"GM1", StLayerContour}, {"GTS", StLayerPasteTop}, {"GBS", StLayerPasteBottom}, {"GTL", 1280}, {"GBL", 1281}};
  // clang-format on
  for (const auto& f : kFiles) {
    QBuffer data;
    data.setData(corpusFile(QString::fromLatin1(f.ext)));
    if (data.data().isEmpty()) return nullptr;
    data.open(QIODevice::ReadOnly);
    QString error;
    if (!LoadStencilLayer(board, data, f.id, nullptr, error, QString::fromLatin1(f.ext)))
      ADD_FAILURE() << f.ext << " " << error.toStdString();
  }
  // The opener adds contours of its own beside the mechanical layer's: the widest is the outline.
  TQelListLayer& layers = board->Step()->FLayers;
  qsizetype outline = -1;
  int64_t widest = -1;
  for (qsizetype i = 0; i < layers.Count(); ++i)
    if (layers.GetItem(i)->LayerID() == StLayerContour) {
      const int64_t area = layers.GetItem(i)->CalculateBoundingBox(true).GetArea();
      if (area > widest) {
        widest = area;
        outline = i;
      }
    }
  for (qsizetype i = layers.Count() - 1; i >= 0; --i)
    if (i != outline && layers.GetItem(i)->LayerID() == StLayerContour) layers.Delete(i);
  for (const auto& [ext, id] :
       {std::pair{"GTS", 768}, std::pair{"GBS", 1024}, std::pair{"TXT", 766}}) {
    QBuffer data;
    data.setData(corpusFile(QString::fromLatin1(ext)));
    data.open(QIODevice::ReadOnly);
    QString report;
    board->Step()->AddLayerItem(TQelInParser::Parse(data, QString::fromLatin1(ext), id, report),
                                QString());
  }
  if (!withPaste)
    for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) layers.DeleteByLayerID(id);
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    layers.GetItem(i)->Offset(kFar);
    layers.GetItem(i)->FLayerID.SetVisible(true);
  }
  board->CalculateBoundingBox(true);
  return board;
}

// gerbv's drawing of one Gerber file in a fixed window (origin 0;0, 600 x 600 mm at 50 dpi): the
// box of its drawn pixels in millimetres, so that boxes of files drawn one by one compare.
struct DrawnBox {
  double w = 0, s = 0, e = 0, n = 0;
  bool empty = true;
  double cx() const { return (w + e) / 2; }
  double cy() const { return (s + n) / 2; }
};
DrawnBox drawnBox(const QString& gerber) {
  constexpr int kDpi = 50, kPixels = int(600 / 25.4 * kDpi);
  const QString png = gerber + QStringLiteral(".png");
  int code = -1;
  const QString log = run(
      QStringLiteral("gerbv"),
      {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png, QStringLiteral("-u"),
       QStringLiteral("mm"), QStringLiteral("-O"), QStringLiteral("0x0"), QStringLiteral("-D"),
       QString::number(kDpi), QStringLiteral("-w"), QStringLiteral("%1x%1").arg(kPixels),
       QStringLiteral("-b#FFFFFF"), QStringLiteral("-f#000000FF"), gerber},
      &code);
  EXPECT_EQ(code, 0) << gerber.toStdString() << log.toStdString();
  const QImage img(png);
  DrawnBox b;
  if (img.isNull()) return b;
  int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return b;
  const double mmPerPixel = 25.4 / kDpi;
  b = {x0 * mmPerPixel, (img.height() - 1 - y1) * mmPerPixel, (x1 + 1) * mmPerPixel,
       (img.height() - y0) * mmPerPixel, false};
  return b;
}

class ModulesMake : public LoggedInServerTest {
protected:
  // The far board published as a product of the demo company; its number.
  QString publishFarBoard(const QString& name, bool withPaste = true) {
    std::unique_ptr<TQelBoard> board = farBoard(withPaste);
    if (!board) return {};
    const QString nvps =
        QStringLiteral("ProductName=") + name + QStringLiteral("\r\nProductTypeID=1\r\nLayers=2");
    std::unique_ptr<QBuffer> file =
        WriteToZipArchive(*board, csSave, nvps, QString(), QString(), QString());
    file->seek(0);
    const int32_t id = dmBrowserZIV().PublishProduct(nvps, 0, file.get(), {});
    EXPECT_GT(id, 0);
    return id > 0 ? TtrnProduct(id).ProdNr() : QString();
  }
  std::unique_ptr<TtrnProduct> record(const QString& number) {
    return std::make_unique<TtrnProduct>(dmBrowserZIV().GetProductId(number));
  }
  // A stored product's archive in a file the peers read, and unzip's test of it.
  QString storedArchive(const QString& number) {
    std::unique_ptr<QBuffer> file = dmBrowserZIV().GetProduct(dmBrowserZIV().GetProductId(number));
    EXPECT_TRUE(file) << number.toStdString();
    if (!file) return {};
    QByteArray bytes = file->data();
    RestoreZipSignature(bytes);
    const QString path = root.filePath(number + QStringLiteral(".zip"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    if (!peerPresent(QStringLiteral("unzip"))) return path;
    int code = -1;
    const QString log = run(QStringLiteral("unzip"), {QStringLiteral("-t"), path}, &code);
    EXPECT_EQ(code, 0) << log.toStdString();
    return path;
  }
  QStringList members(const QString& zip) {
    QFile f(zip);
    return f.open(QIODevice::ReadOnly) ? ZipArchive(f.readAll()).Names() : QStringList();
  }
  QByteArray member(const QString& zip, const QString& name) {
    QFile f(zip);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const ZipArchive z(f.readAll());
    return z.IndexOf(name) >= 0 ? z.Read(name) : QByteArray();
  }
};

}  // namespace

// Create Stencil on the far board, with the product's paste and with paste layers made empty and
// filled from the solder mask by a transfer: the campaign frame (the data's size and 2 cm), Place
// by the centre of the paste data, published for the top. The cut file drawn by gerbv holds the
// openings inside the frame, centred on it; the information says so, and counts them.
TEST_F(ModulesMake, StencilOpeningsLieInsideTheirFrameCentredOnThePaste) {
  if (HasFatalFailure()) return;
  const auto previousOwner =
      setStencilOwnerDialog([](const QString&, const QString&, QString&) { return 0; });
  const auto restoreOwner = qScopeGuard([&] { setStencilOwnerDialog(previousOwner); });
  for (const bool pasteInProduct : {true, false}) {
    SCOPED_TRACE(pasteInProduct ? "PasteInTheProduct" : "PasteTransferredFromTheMask");
    const QString board = publishFarBoard(QStringLiteral("Far stencil board"), pasteInProduct);
    if (board.isEmpty()) QEL_CORPUS_MISSING();
    const std::unique_ptr<TtrnProduct> prod = record(board);
    NewUserAnswers answers;  // without paste: empty paste layers, to transfer into
    TfrmStencilCreator form(prod.get(), access.get());
    // The window opens within the screen (1400 x 900 put its last rows below a 1000-pixel one).
    EXPECT_LE(form.height(), form.screen()->availableGeometry().height());
    EXPECT_LE(form.width(), form.screen()->availableGeometry().width());
    form.designer().productNr = board;
    form.FormShow();
    ASSERT_TRUE(form.designer().loaded) << answers.joined().toStdString();
    CreatorDesigner& d = form.designer();
    ASSERT_TRUE(d.fisPT);
    // No stencil script is offered after publishing: the user has said so once.
    d.readSetting = [](const QString& key) {
      return key == QLatin1String("AskForScriptOnPublish") ? QStringLiteral("0") : QString();
    };
    static_cast<QLineEdit*>(form.control(QStringLiteral("edtIdTopName")))
        ->setText(QStringLiteral("Far top"));

    auto* frames = static_cast<QTreeWidget*>(form.control(QStringLiteral("trFrames")));
    QTreeWidgetItem* campaign = nullptr;
    for (int i = 0; i < frames->topLevelItemCount() && !campaign; ++i)
      if (frames->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 10782)
        campaign = frames->topLevelItem(i);
    ASSERT_NE(campaign, nullptr);
    frames->setCurrentItem(campaign);
    form.trFramesItemFocused(campaign);
    ASSERT_NE(StencilLayer(*d.StencilBoard, StLayerFrame), nullptr)
        << answers.joined().toStdString();
    auto* thickness = static_cast<QComboBox*>(form.control(QStringLiteral("cbThickness")));
    ASSERT_GT(thickness->count(), 1);
    thickness->setCurrentIndex(1);
    emit thickness->activated(1);
    if (!pasteInProduct) {
      // The transfer offers the solder mask, whose openings are the pads; all of them go over.
      QStringList offered;
      for (const TQelLayerItem* l : d.SourceLayers(true)) offered << l->FLayerID.LayerName();
      ASSERT_TRUE(offered.contains(TQelLayerID(768).LayerName()))
          << offered.join(u'|').toStdString();
      d.controls.transferSide.checked.top = true;
      d.fSelectedLayerID = 768;
      d.FSelectMode = smSelect;
      d.UpdateTransferMode();
      TQelLayerItem* mask = StencilLayer(*d.StencilBoard, 768);
      ASSERT_GT(d.TransferSelect(mask->CalculateBoundingBox(true)), 100);
      d.AcceptTransfer();
      d.SetGMode(gmNone);
    }
    // Place: by the centre, on the paste data.
    static_cast<QAbstractButton*>(form.control(QStringLiteral("rbDataPlaceCenter")))->click();
    static_cast<QAbstractButton*>(form.control(QStringLiteral("rbPaste")))->click();
    static_cast<QCheckBox*>(form.control(QStringLiteral("cbStencilTop")))->setChecked(true);
    static_cast<QCheckBox*>(form.control(QStringLiteral("cbStencilBot")))->setChecked(false);

    const qsizetype asked = answers.texts.size();
    // "1": the bottom, which has paste (or a paste layer) too, is left for another stencil.
    ASSERT_EQ(form.PublishStencils(), QStringLiteral("1")) << answers.joined().toStdString();
    const QStringList said = answers.texts.mid(asked);
    for (const QString& t : said)
      EXPECT_FALSE(t.contains(QStringLiteral("extends"))) << t.toStdString();
    const QString number = board + QStringLiteral("pt");
    EXPECT_TRUE(
        said.contains(QStringLiteral("New stencil product created for top side: ") + number + u'.'))
        << said.join(u'|').toStdString();

    const QString zip = storedArchive(number);
    const QStringList names = members(zip);
    // Members are named by the number as an integer: a stencil's, with its letters, gives "0".
    const QString cut = QStringLiteral("0-pt.gbr");
    ASSERT_TRUE(names.contains(cut)) << names.join(u' ').toStdString();
    // Every Gerber member names what it is; only the openings claim to be the top paste.
    for (const QString& m : names) {
      if (!m.endsWith(QStringLiteral(".gbr"))) continue;
      EXPECT_EQ(member(zip, m).contains("%TF.FileFunction,Paste,Top*%"), m == cut)
          << m.toStdString();
    }
    TQelLayerItem* paste = StencilLayer(*d.StencilBoard, StLayerPasteTop);
    const QString info = QString::fromLatin1(member(zip, QStringLiteral("StencilPublishInfo.txt")));
    EXPECT_TRUE(info.contains(QStringLiteral("\r\nData positioned in center of frame\r\n")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(
        QStringLiteral("\r\nStencil placement off-set by paste data: x: 0.00; y: 0.00\r\n")));
    // Name, article and description, each under "Board Name: ".
    EXPECT_EQ(info.count(QStringLiteral("\r\nBoard Name: ")), 3) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\r\nBoard Name: Far top\r\nBoard Name: ")))
        << info.toStdString();
    EXPECT_TRUE(
        info.contains(QStringLiteral("\r\nApertures top side: %1\r\n").arg(paste->FeatureCount())))
        << info.toStdString();

    // gerbv draws the cut file and the openings alone: the frame is the cut file's extent, the
    // openings lie inside it, centred.
    if (!peerPresent(QStringLiteral("gerbv")) || !peerPresent(QStringLiteral("unzip"))) continue;
    const QString dir = root.filePath(number);
    run(QStringLiteral("unzip"),
        {QStringLiteral("-q"), QStringLiteral("-o"), zip, QStringLiteral("-d"), dir});
    QFile cutFile(dir + u'/' + cut);
    ASSERT_TRUE(cutFile.open(QIODevice::ReadOnly));
    QByteArray text = cutFile.readAll();
    cutFile.close();
    // The cutting outline is a line of the laser's width, 10 um: too thin for gerbv to draw at
    // 50 dpi, so its apertures below 0.1 mm are widened to 0.5 mm.
    const QRegularExpression hairline(QStringLiteral("%ADD(\\d+)C,0\\.0\\d*\\*%"));
    ASSERT_TRUE(QString::fromLatin1(text).contains(hairline)) << "the cutting outline's aperture";
    text = QString::fromLatin1(text).replace(hairline, QStringLiteral("%ADD\\1C,0.5*%")).toLatin1();
    QFile drawable(root.filePath(number + QStringLiteral("-cut.gbr")));
    ASSERT_TRUE(drawable.open(QIODevice::WriteOnly));
    drawable.write(text);
    drawable.close();
    const DrawnBox frame = drawnBox(drawable.fileName());
    QFile openings(root.filePath(number + QStringLiteral("-openings.gbr")));
    ASSERT_TRUE(openings.open(QIODevice::WriteOnly));
    openings.write(paste->ExportToGerberStream(CopperLayers{2}, 1, false, false, false, false)->data());
    openings.close();
    const DrawnBox data = drawnBox(openings.fileName());
    ASSERT_FALSE(frame.empty || data.empty);
    const double pixel = 25.4 / 50;
    SCOPED_TRACE(QStringLiteral("drawn: frame %1,%2..%3,%4 openings %5,%6..%7,%8")
                     .arg(frame.w)
                     .arg(frame.s)
                     .arg(frame.e)
                     .arg(frame.n)
                     .arg(data.w)
                     .arg(data.s)
                     .arg(data.e)
                     .arg(data.n)
                     .toStdString());
    EXPECT_GT(data.w, frame.w + 5);
    EXPECT_LT(data.e, frame.e - 5);
    EXPECT_GT(data.s, frame.s + 5);
    EXPECT_LT(data.n, frame.n - 5);
    EXPECT_NEAR(data.cx(), frame.cx(), 2 * pixel);
    EXPECT_NEAR(data.cy(), frame.cy(), 2 * pixel);
    // The data stayed where the customer put it: the frame went to it.
    EXPECT_GT(data.w, kFar.X / 1e6 - 15);
    EXPECT_GT(data.s, kFar.Y / 1e6 - 15);
  }
}

// Solder Pallet on the far board, published: the product holds the machining program, both
// sides' files, which unzip lists and the G-code interpreter runs on the plate as it is cut.
TEST_F(ModulesMake, PalletProductHoldsItsMachiningProgram) {
  if (HasFatalFailure()) return;
  const QString board = publishFarBoard(QStringLiteral("Far pallet board"));
  if (board.isEmpty()) QEL_CORPUS_MISSING();
  TdlgPallet::services() = {};
  TdlgPallet::services().PublishServices = [] {
    PalletPublishServices s;
    s.GetProductId = [](const QString& nr) { return dmBrowserZIV().GetProductId(nr); };
    s.GetSeqNumber = [](int32_t id) { return dmBrowserZIV().GetSeqNumber(id); };
    s.PublishProduct = [](const QString& nvps, int32_t owner, QIODevice& zip) {
      return dmBrowserZIV().PublishProduct(nvps, owner, &zip, {});
    };
    s.PostProductFile = [](int32_t id, QIODevice& zip) {
      return dmBrowserZIV().PostProductFile(id, zip);
    };
    s.SelectOwner = [](const QString&, const QString&, QString&) { return 0; };
    return s;
  };
  const auto reset = qScopeGuard([] { TdlgPallet::services() = {}; });
  const std::unique_ptr<TtrnProduct> prod = record(board);
  NewUserAnswers answers;  // the wave pallet, publish without fasteners
  TdlgPallet w;
  w.ApplyMode(TdlgPallet::ModeFor(prod.get()));
  w.OpenPalletProduct(prod.get());
  ASSERT_TRUE(w.PcbOpened()) << answers.joined().toStdString();
  w.btnSaveClick();
  const QString pallet = w.NewProdNr();
  ASSERT_FALSE(pallet.isEmpty()) << answers.joined().toStdString();

  const QString zip = storedArchive(pallet);
  const QStringList names = members(zip);
  // The plate where the stored machine settings put it, followed as the programs cut it: the
  // tool above the material at every rapid move and tool change, the top side, then the bottom.
  const TPalletDesigner& d = w.designer();
  ASSERT_TRUE(d.FPalletProd);
  ASSERT_TRUE(d.FParams.Rotation % 360 == 0 && !d.FParams.XInvert && !d.FParams.YInvert);
  PalletStock plate(d.FParams, *d.FPalletProd);
  for (const QString& name :
       {board + QStringLiteral("_pallet.nc"), board + QStringLiteral("_pallet-bot.nc")}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(names.contains(name)) << names.join(u' ').toStdString();
    const QByteArray program = member(zip, name);
    for (const char c : program) ASSERT_LT(uchar(c), 0x80) << "plain ASCII";
    if (!rs274::available()) continue;
    if (name.endsWith(QStringLiteral("-bot.nc"))) plate.turnOver();
    const stockcheck::Report checked = plate.check(program);
    EXPECT_TRUE(checked.clean()) << checked.describe().toStdString();
    EXPECT_GT(checked.feeds, 10);
  }
  // The date the program engraves is what the screen shows.
  EXPECT_TRUE(
      member(zip, board + QStringLiteral("_pallet.nc"))
          .contains("(Text: " +
                    currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
                    ')'));
}

// The assembly data manager on the far board: the customer's placement file read in its layout,
// the components moved onto the board as it lies, saved, and the product opened again.
TEST_F(ModulesMake, AssemblyDataIsBackAfterSaveAndReopening) {
  if (HasFatalFailure()) return;
  const QString board = publishFarBoard(QStringLiteral("Far assembly board"));
  if (board.isEmpty()) QEL_CORPUS_MISSING();
  NewUserAnswers answers;  // yes: save without mounting styles
  const std::unique_ptr<adm::AdmServer> server = adm::NewAdmServer(dmBrowserZIV());
  qsizetype placed = 0;
  {
    const std::unique_ptr<TtrnProduct> prod = record(board);
    TdlgADM dlg(server.get());
    dlg.SetProd(prod.get());
    ASSERT_NE(dlg.Viewer()->Board(), nullptr) << answers.joined().toStdString();
    QFile list(corpusDir() +
               QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QBuffer placements;
    placements.setData(list.readAll());
    placements.open(QIODevice::ReadOnly);
    const TPnPParserType layout = TPnPParser::Recognize(placements);
    ASSERT_NE(layout, pptUnknown);
    placements.seek(0);
    std::unique_ptr<TQelLayerItem> top, bottom;
    TPnPParser::Parse(placements, layout, top, bottom);
    ASSERT_TRUE(top);
    for (auto* made : {&top, &bottom})
      if (*made) (*made)->Offset(kFar);
    placed = top->FeatureCount() + (bottom ? bottom->FeatureCount() : 0);
    dlg.Model().AdoptComponentLayers(std::move(top), std::move(bottom));
    dlg.RefreshComponents();
    dlg.Save();
    EXPECT_FALSE(dlg.Model().AnyModified()) << answers.joined().toStdString();
  }
  ASSERT_GT(placed, 10);
  // Opened again, in the assembly data manager and in the product viewer's board.
  const std::unique_ptr<TtrnProduct> again = record(board);
  TdlgADM dlg(server.get());
  dlg.SetProd(again.get());
  qsizetype back = 0;
  for (const int32_t id : {4240, 4241})
    if (const TQelLayerItem* l = dlg.Model().Layer(id)) back += l->FeatureCount();
  EXPECT_EQ(back, placed) << answers.joined().toStdString();
}

// A product whose package holds no board file: every module says why rather than open empty.
TEST_F(ModulesMake, AProductWithoutABoardIsToldInEveryModule) {
  if (HasFatalFailure()) return;
  QByteArray package;
  {
    ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
    zip.Add(QStringLiteral("files.txt"), "nothing\r\n");
    package = zip.Commit();
  }
  QBuffer file(&package);
  file.open(QIODevice::ReadOnly);
  const int32_t id = dmBrowserZIV().PublishProduct(
      QStringLiteral("ProductName=No board\r\nProductTypeID=1\r\nLayers=2"), 0, &file, {});
  ASSERT_GT(id, 0);
  const QString number = TtrnProduct(id).ProdNr();
  const std::vector<ModuleOnProduct> seen = OpenInEveryModule(number, false, access.get());
  ASSERT_EQ(seen.size(), 6u);
  for (const ModuleOnProduct& m : seen) {
    SCOPED_TRACE(m.module);
    EXPECT_TRUE(
        m.said.contains(QStringLiteral("Product ") + number + QStringLiteral(" has no board data")))
        << m.said.toStdString();
    EXPECT_EQ(m.shown.copper, 0);
  }
}
