// The assembly data manager's save against the local server over real HTTP; the stored archive is
// read back by unzip, Python's zipfile and gerbv.
#include "AdmFixture.h"
#include "PeerRequired.h"
#include "assembly/BomImport.h"
#include "backend/ZivConnection.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelFeComponent.h"
#include "board/QelProdFile.h"
#include "board/QelStream.h"
#include "platform/Clock.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "server/ServerProcess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace adm;

namespace {

// Standard error is merged into the returned text, so callers can search one string for messages
// from either stream. The wait has no time limit, and a crashed program yields -1 as its exit
// code.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(-1);
  if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAll());
}

// The test-record layout of the IPC-D-356 reader's fixtures.
QByteArray rec356(const char* net, const char* des, const char* pin, const char* access, const char* x, const char* y) {
  // Fields sit in fixed columns: 3 + 14 + 3 + 6 + 1 + 4 characters bring the pin to column 31, and
  // after seven blanks the A stands in column 39. leftJustified pads but does not cut, so a net
  // over 14, a designator over 6 or a pin over 4 characters would shift everything behind it.
  return QByteArray("317") + QByteArray(net).leftJustified(14, ' ') + "   " + QByteArray(des).leftJustified(6, ' ') + "-" +
         QByteArray(pin).leftJustified(4, ' ') + "       A" + access + "X" + x + "Y" + y + "X0400Y0000R000\r\n";
}

// Gives each test a signed-in connection, a browser on that connection and a manager backend on
// that browser. Tests publish a product, change the board, save through the backend and then judge
// the result by downloading the archive again, not by what the manager holds in memory.
class AdmSaveServer : public ServerSuite {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test body be skipped, so no test runs against a server
    // that did not start.
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = login(QStringLiteral("demo"));
    browser = std::make_unique<TdmBrowserZIV>(*access);
    backend = NewAdmServer(*browser);
    // The clock is replaced for the whole process, so TearDown has to clear it or later suites
    // would keep this fixed moment too.
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 30)); });
  }
  void TearDown() override { setClockForTesting({}); }
  // Each call opens a separate connection, so two users can be signed in at once in one test. The
  // caller owns it and must keep it longer than a browser built on it.
  std::unique_ptr<TdmAccessZIV> login(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->SetTimeoutMs(20000);
    a->Login(user, kDemoPassword);
    return a;
  }

  // A new product of the demo company; with members, its archive is marked as product files are.
  void publish(AdmBoard& b,
               const QList<QPair<QString, QByteArray>>& members,
               const QString& spec = {}) {
    // The counter runs over all tests in the process, so a product's number depends on how many
    // were published before it. Tests should build file names from number instead of writing it
    // out.
    static int serial = 0;
    number = QStringLiteral("ADM%1").arg(++serial);
    // The number is appended behind the given specification, so a spec passed in should neither
    // contain ProductNumber nor end in a line break.
    const QString nvps =
        (spec.isEmpty() ? QStringLiteral("ProductName=Assembly test\r\nProductTypeID=1") : spec) +
        QStringLiteral("\r\nProductNumber=") + number;
    int32_t id = 0;
    // Without members no stream is sent at all, which leaves the product without an archive; that
    // differs from sending an empty zip.
    if (members.isEmpty()) {
      id = browser->PublishProduct(nvps, 0, nullptr, {});
    } else {
      ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
      for (const auto& [name, bytes] : members) zip.Add(name, bytes);
      QByteArray bytes = zip.Commit();
      // The buffer works directly on bytes, so marking changes the signature in place; this needs
      // ReadWrite. The seek that follows puts the position back to the first byte for the upload,
      // wherever the marking left it.
      QBuffer marked(&bytes);
      marked.open(QIODevice::ReadWrite);
      MarkQelSignature(marked);
      marked.seek(0);
      id = browser->PublishProduct(nvps, 0, &marked, {});
    }
    // ASSERT returns from the enclosing function, which must therefore be void; that is why the
    // product and its number are passed on in members and not as a result.
    ASSERT_GT(id, 0);
    prod = std::make_unique<TtrnProduct>(nvps);
    prod->SetProdID(id);
    prod->SetProdNr(number);
    // The manager gets a plain pointer. The product belongs to the fixture, so it outlives a board
    // declared in the test body.
    b.adm.SetProd(prod.get());
  }

  // The stored archive, its signature restored, in a file the peers can read.
  QString storedArchive() {
    // Downloads anew on every call and writes to the same path for a product, so a path obtained
    // earlier shows the newer content after a second call. Call it again after each save.
    std::unique_ptr<QBuffer> stored = browser->GetProductFile(prod->ProdID());
    EXPECT_TRUE(stored);
    if (!stored) return {};
    QByteArray bytes = stored->data();
    EXPECT_TRUE(bytes.startsWith("QEL") || bytes.startsWith("PK"));
    // Ordinary zip tools look for the PK signature, so the product mark has to be turned back
    // before unzip, Python or gerbv get the file.
    RestoreZipSignature(bytes);
    const QString path = dir.filePath(number + QStringLiteral(".zip"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The file is flushed and closed when f goes out of scope, before the caller can open the
    // path.
    return path;
  }
  // Reads from the file on disk, not from the server, so the path must come from a storedArchive()
  // call made after the save being checked.
  QByteArray member(const QString& zipPath, const QString& name) {
    QFile f(zipPath);
    f.open(QIODevice::ReadOnly);
    return ZipArchive(f.readAll()).Read(name);
  }
  // gerbv renders each Gerber member of the archive.
  // gerbv has no picture for an image of nothing (the zero-size flash of an emptied layer): those
  // members must read without error only.
  void expectGerbvRenders(const QString& zipPath, const QStringList& imagesOfNothing = {}) {
    const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
    if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
    QFile f(zipPath);
    f.open(QIODevice::ReadOnly);
    const ZipArchive zip(f.readAll());
    int rendered = 0;
    for (const QString& name : zip.Names()) {
      // Former versions kept by a save end in .gbr.v0 and are passed over here; just the current
      // layers are rendered.
      if (!name.endsWith(QStringLiteral(".gbr"))) continue;
      const QString gbr = dir.filePath(name);
      QFile out(gbr);
      out.open(QIODevice::WriteOnly);
      out.write(zip.Read(name));
      out.close();
      int code = -1;
      const QString log = run(gerbv, {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), gbr + QStringLiteral(".png"), gbr}, &code);
      EXPECT_EQ(code, 0) << name.toStdString() << log.toStdString();
      // This gerbv predates the X2 attributes (%TF%, %TA%) and says so; it reads on.
      QString problems = log;
      // The known notices about attributes are removed as whole lines before the text is searched,
      // since a match in them would fail a good file. The search below uses "rror" so that it
      // finds both Error and error.
      problems.remove(QRegularExpression(QStringLiteral("[^\\n]*Unknown RS-274X extension found %T[FAOD]%[^\\n]*")));
      if (imagesOfNothing.contains(name)) {
        // The file is read a second time with an export to rs274x, which does not depend on a
        // picture. The run overwrites code, but the exit code of the first run has already been
        // checked above, for these members too.
        EXPECT_EQ(run(gerbv, {QStringLiteral("-x"), QStringLiteral("rs274x"), QStringLiteral("-o"), gbr + QStringLiteral(".out"), gbr}, &code).count(QStringLiteral("rror")), 0);
        EXPECT_EQ(code, 0);
        ++rendered;
        continue;
      }
      EXPECT_FALSE(problems.contains(QStringLiteral("rror")) || problems.contains(QStringLiteral("CRITICAL"))) << name.toStdString() << log.toStdString();
      // The exit code alone does not prove that a picture was written. QFileInfo gives size 0 for
      // a file that does not exist, so this catches both a missing and an empty one.
      EXPECT_TRUE(QFileInfo(gbr + QStringLiteral(".png")).size() > 0) << name.toStdString();
      ++rendered;
    }
    // Without this an archive holding no Gerber member at all would pass, as the loop would check
    // nothing.
    EXPECT_GT(rendered, 0);
  }

  // The order of these three matters: the backend is built on the browser and the browser on the
  // connection, and members are destroyed from the last to the first.
  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browser;
  std::unique_ptr<AdmServer> backend;
  std::unique_ptr<TtrnProduct> prod;
  QString number;
  QTemporaryDir dir;
};


}  // namespace

// A save with nothing but a new remark writes a new remarks layer, keeps the old one under .v0 and
// extends the message to CAM. It asks no question and leaves the other members alone.
TEST_F(AdmSaveServer, OnlyRemarksChanged) {
  AdmBoard b;
  const QByteArray specs = "ProductName=Assembly test\r\nLayers=2\r\n";
  publish(b, {{QStringLiteral("ADM1-rm.gbr"), "G04 old remarks*\nM02*\n"},
              {QStringLiteral("MessageToCAM.txt"), "Please use lead-free solder."},
              {QStringLiteral("BoardSpecs.txt"), specs}});
  // The member names below are written out with ADM1, which holds as long as this is the first
  // product published in the process. A test that publishes, placed above this one, would break it
  // here, before the less clear failures further down.
  ASSERT_EQ(number, QStringLiteral("ADM1"));
  ASSERT_TRUE(b.adm.PlaceRemark(TQelBox(mm(5), mm(5), mm(15), mm(11)), QStringLiteral("Keep clear\r\nof the edge")));
  // Created before the save so that every question asked during it is recorded; the list must stay
  // empty.
  ScriptedMessages msgs;
  ASSERT_TRUE(b.adm.Save(*backend));
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
  EXPECT_TRUE(b.adm.fHasSaved);
  EXPECT_FALSE(b.adm.AnyModified());

  const QString zip = storedArchive();
  int code = -1;
  const QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), zip}, &code);
  EXPECT_EQ(code, 0) << listing.toStdString();
  for (const char* name : {"ADM1-rm.gbr", "ADM1-rm.gbr.v0", "MessageToCAM.txt", "BoardSpecs.txt"})
    EXPECT_TRUE(listing.contains(QString::fromLatin1(name))) << name;
  // No component layer was changed, so none may be written, and specs that stay the same must not
  // leave a former version behind.
  EXPECT_FALSE(listing.contains(QStringLiteral("ADM1-cmt.gbr")));
  EXPECT_FALSE(listing.contains(QStringLiteral("BoardSpecs.txt.v0")));

  // Python reads the archive on its own: the members, the note's last line and the untouched specs.
  const QString script = QStringLiteral(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "names = z.namelist()\n"
      "assert sorted(names) == ['ADM1-rm.gbr', 'ADM1-rm.gbr.v0', 'BoardSpecs.txt', 'MessageToCAM.txt'], names\n"
      "assert z.getinfo('ADM1-rm.gbr').compress_type == zipfile.ZIP_DEFLATED\n"
      "note = z.read('MessageToCAM.txt').decode('latin-1')\n"
      "assert note.startswith('Please use lead-free solder.\\r\\n\\r\\nGraphic remarks updated '), note\n"
      "assert note.endswith('\\r\\nSee ADM1-rm.gbr'), note\n"
      "assert z.read('ADM1-rm.gbr.v0') == b'G04 old remarks*\\nM02*\\n'\n"
      "print(z.read('BoardSpecs.txt').decode('latin-1'), end='')\n");
  // With -c the archive path arrives as sys.argv[1]. A failed assert in the script ends Python
  // with a non-zero code, and its traceback is in out because run() merges the streams.
  const QString out = run(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  // The script prints with end='', so the output can be compared with the specs exactly, including
  // their last line break.
  EXPECT_EQ(out, QString::fromLatin1(specs));
  expectGerbvRenders(zip);
}

// Clearing the components must still produce a component layer in the archive, one that draws
// nothing yet is a valid Gerber file.
TEST_F(AdmSaveServer, EmptiedTopLayerIsOneZeroSizeFlash) {
  AdmBoard b;
  publish(b, {{QStringLiteral("BoardSpecs.txt"), "ProductName=x\r\n"}});
  addComp(b.top(), {"R1", 5, 5});
  addComp(b.top(), {"R2", 7, 5});
  // The parts were put on the layer directly, past the manager, so it has to take them in before
  // it is told to clear them.
  b.refresh();
  b.adm.ClearComponents();
  ASSERT_TRUE(b.adm.Save(*backend));
  const QString zip = storedArchive();
  const QString gerber = QString::fromLatin1(member(zip, number + QStringLiteral("-cmt.gbr")));
  // D03 is Gerber's flash operation. Two parts were placed and cleared, so a count of 2 would mean
  // they are still drawn and 0 that the layer holds no image at all.
  EXPECT_EQ(gerber.count(QStringLiteral("D03*")), 1) << gerber.toStdString();
  EXPECT_TRUE(gerber.contains(QStringLiteral("C,0"))) << gerber.toStdString();
  expectGerbvRenders(zip, {number + QStringLiteral("-cmt.gbr")});
}

// Every module opens a product by its board document: saved component layers go into it too, so
// the product reopens with its components; an emptied side is taken out of it.
TEST_F(AdmSaveServer, SavedComponentsAreInTheBoardDocument) {
  ScriptedMessages msgs;  // yes: save without mounting styles
  AdmBoard b;
  // The board is written out before any component is added, so the published document has none.
  // Whatever components are found in it later must have been put there by the save.
  QByteArray native;
  {
    QBuffer out(&native);
    out.open(QIODevice::WriteOnly);
    b.board.WriteToStream(out);
  }
  publish(b, {{QStringLiteral("board.qel"), native},
              {QStringLiteral("BoardSpecs.txt"), "ProductName=x\r\n"}});
  addComp(b.top(), {"R1", 105, 205});
  addComp(b.top(), {"R2", 107, 205});
  addComp(b.bottom(), {"C1", 110, 210});
  b.refresh();
  // Components added straight to the layers do not set the manager's flags, so each side is marked
  // as changed by hand: 0 is the top, 1 the bottom.
  b.adm.SetModified(0);
  b.adm.SetModified(1);
  ASSERT_TRUE(b.adm.Save(*backend));

  // Goes the way of opening a product: the whole archive is downloaded again and the board is
  // created from it, so each call shows the state after the latest save.
  const auto reopened = [&] {
    QFile f(storedArchive());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QBuffer file;
    file.setData(f.readAll());
    file.open(QIODevice::ReadWrite);
    QString reason;
    std::unique_ptr<TQelBoard> board = CreateFromProdFile(file, &reason);
    EXPECT_TRUE(board) << reason.toStdString();
    return board;
  };
  // A null board or an absent layer gives an empty list, so a failure shows up as a plain mismatch
  // and not as a crash. Sorting makes the result independent of the order of the sets and features
  // in the layer.
  const auto designators = [](const TQelBoard* board, int32_t id) {
    QStringList des;
    const TQelLayerItem* l = board ? board->Step()->FLayers.GetFirstItemWithLayerID(id) : nullptr;
    for (qsizetype s = 0; l && s < l->FSets.Count(); ++s)
      for (qsizetype f = 0; f < l->FSets.GetItem(s)->FFeatures.Count(); ++f)
        if (auto* c = dynamic_cast<TQelFeComponent*>(l->FSets.GetItem(s)->FFeatures.GetItem(f)))
          des << c->Des();
    des.sort();
    return des;
  };
  std::unique_ptr<TQelBoard> stored = reopened();
  EXPECT_EQ(designators(stored.get(), adm::LayCompTop), (QStringList{"R1", "R2"}));
  EXPECT_EQ(designators(stored.get(), adm::LayCompBot), QStringList{"C1"});
  // The bottom's member names a copper layer, even of a board whose copper count is unknown.
  const QString bottomGerber =
      QString::fromLatin1(member(storedArchive(), number + QStringLiteral("-cmb.gbr")));
  EXPECT_TRUE(bottomGerber.contains(QStringLiteral("%TF.FileFunction,Component,L2,Bot*%")))
      << bottomGerber.left(400).toStdString();

  // The bottom side cleared and saved again: the document loses it, the top stays.
  b.bottom().Clear();
  b.refresh();
  // This time the bottom alone is marked. The top is not flagged as changed and must still come
  // through the save with both its parts.
  b.adm.SetModified(1);
  ASSERT_TRUE(b.adm.Save(*backend));
  stored = reopened();
  EXPECT_EQ(designators(stored.get(), adm::LayCompTop), (QStringList{"R1", "R2"}));
  // An empty list would also result from a board that failed to open; the top's two parts, checked
  // just before, rule that out.
  EXPECT_EQ(designators(stored.get(), adm::LayCompBot), QStringList());
}

// The side aligned and saved is known as aligned in the product reopened: aligning the other
// side then names no side as unaligned.
TEST_F(AdmSaveServer, AReopenedProductKnowsItsAlignedSide) {
  ScriptedMessages msgs;  // yes: save without mounting styles
  AdmBoard b;
  addPad(shownLayer(b.step(), LayCopperTop), 120.4, 80.2, 0.5);
  addPad(shownLayer(b.step(), LayCopperBot), 131.5, 84.7, 0.5);
  QByteArray native;
  {
    // The document is stored with the copper pads but without components, since those are added
    // after publishing.
    QBuffer out(&native);
    out.open(QIODevice::WriteOnly);
    b.board.WriteToStream(out);
  }
  publish(b, {{QStringLiteral("board.qel"), native},
              {QStringLiteral("BoardSpecs.txt"), "ProductName=x\r\n"}});
  // Both sides imported off their pads.
  addComp(b.top(), {"R1", 120, 80});
  addComp(b.bottom(), {"C1", 131, 85});
  b.refresh();
  b.adm.AdoptComponentLayers(nullptr, nullptr);
  // Tells the manager that both sides come from an import. This is what makes it name the bottom
  // as still unaligned once the top has been aligned.
  b.adm.PlacementsImported(true, true);
  // Shows one component side and hides the other, so that the picks concern the wanted side. Both
  // picks use a box whose corners are the same point, like a single click: first on the part, then
  // on the pad it belongs to.
  const auto align = [&](AssemblyDataManager& adm, bool bottom, TQelPoint from, TQelPoint pad) {
    adm.SetLayerShown(LayCompTop, !bottom);
    adm.SetLayerShown(LayCompBot, bottom);
    ASSERT_TRUE(adm.FirstPick(AssemblyDataManager::PickBox(from, from), toolAlign));
    ASSERT_TRUE(adm.SecondPick(AssemblyDataManager::PickBox(pad, pad), toolAlign));
  };
  // R1 stands at 120, 80 and its pad at 120.4, 80.2, so the top side is off by 0.4 mm in X and 0.2
  // mm in Y.
  align(b.adm, false, mmPt(120, 80), mmPt(120.4, 80.2));
  ASSERT_EQ(msgs.asked.size(), 1);  // the bottom is still to be aligned
  // Emptied before the save, so the check at the end of the test covers the save as well as the
  // alignment in the reopened product.
  msgs.asked.clear();
  ASSERT_TRUE(b.adm.Save(*backend));

  QFile f(storedArchive());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QBuffer file;
  file.setData(f.readAll());
  file.open(QIODevice::ReadWrite);
  QString reason;
  std::unique_ptr<TQelBoard> board = CreateFromProdFile(file, &reason);
  ASSERT_TRUE(board) << reason.toStdString();
  CompList list;
  // A second manager with its own list has none of the first one's state. What it knows about the
  // aligned top can come just from the stored board and the product.
  AssemblyDataManager adm(list);
  adm.SetBoard(board.get());
  adm.SetProd(prod.get());
  // The picks need the layers to be visible, and shownLayer switches them on in the reopened
  // board.
  for (const int32_t id : {LayCompTop, LayCompBot, LayCopperTop, LayCopperBot})
    shownLayer(*board->Step(), id);
  adm.RefreshComponents();
  // The bottom was saved unaligned. C1 stands at 131, 85 and its pad at 131.5, 84.7, so the side
  // has to move by +0.5 and -0.3 mm, which the location check below confirms.
  align(adm, true, mmPt(131, 85), mmPt(131.5, 84.7));
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
  const auto* c1 = dynamic_cast<const TQelFeComponent*>(
      adm.Layer(LayCompBot)->FSets.GetItem(0)->FFeatures.GetItemByDes(QStringLiteral("C1"), true));
  ASSERT_TRUE(c1);
  EXPECT_EQ(c1->Location(), mmPt(131.5, 84.7));
}

// Importing a test-point file and saving it must work even when the product has no archive to
// start from, and must store the imported file next to the layers made from it.
TEST_F(AdmSaveServer, TestPointsFromDiskAndAProductWithoutArchive) {
  AdmBoard b;
  publish(b, {});  // no archive yet: the save starts one
  // Two records have access 01 and one has 02, so there are test points on both sides and both the
  // -tpt and the -tpb layer have to be written.
  const QByteArray ipc = QByteArray("C  test\r\nP  JOB   board\r\nP  UNITS CUST 1\r\n") +
                         rec356("GND", "R1", "1", "01", "+001000", "+001000") +
                         rec356("VCC", "R1", "2", "01", "+002000", "+001000") +
                         rec356("GND", "C1", "1", "02", "+003000", "+001000") + "999\r\n";
  QBuffer stream;
  stream.setData(ipc);
  stream.open(QIODevice::ReadOnly);
  QString report;
  ASSERT_TRUE(b.adm.ImportTestPoints(stream, QStringLiteral("/home/u/board.ipc"), true, report)) << report.toStdString();
  // The source takes the product's number as its name and keeps its extension; the folder and the
  // name on disk are dropped.
  EXPECT_EQ(b.adm.fSources[3].name, number + QStringLiteral(".ipc"));
  ASSERT_TRUE(b.adm.Save(*backend));
  const QString zip = storedArchive();
  const QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), zip});
  for (const QString& name : {number + QStringLiteral(".ipc"), number + QStringLiteral("-tpt.gbr"), number + QStringLiteral("-tpb.gbr")})
    EXPECT_TRUE(listing.contains(name)) << name.toStdString() << listing.toStdString();
  // The archive must hold the imported file byte for byte, not a version written anew from the
  // parsed points.
  EXPECT_EQ(member(zip, number + QStringLiteral(".ipc")), ipc);
  expectGerbvRenders(zip);
}

namespace {

// The local server, except that the upload fails the way a server may refuse it.
class RefusingServer final : public AdmServer {
public:
  // All calls but the upload go to the real server, so a save gets as far as sending its archive
  // before it is refused. The real server is held by reference and must outlive this object.
  RefusingServer(AdmServer& real, int status) : fReal(real), fStatus(status) {}
  std::unique_ptr<QBuffer> GetProductFile(int32_t id) override { return fReal.GetProductFile(id); }
  bool PostProductFile(int32_t, QIODevice&) override {
    // Status 0 stands for a server that answers without storing the file: no exception, just
    // false. Any other status is thrown as a backend error, so both ways of failing are covered.
    if (fStatus == 0) return false;
    throw EBackendError(QStringLiteral("Conflict: the product was changed meanwhile"), fStatus);
  }
  int32_t UpdateProduct(const QString& nvps) override { return fReal.UpdateProduct(nvps); }
  QString GetProductNVPs(int32_t id) override { return fReal.GetProductNVPs(id); }
  std::unique_ptr<QBuffer> GetProductContent(int32_t id, const QString& n) override { return fReal.GetProductContent(id, n); }
  QString GetProductFileList(int32_t id) override { return fReal.GetProductFileList(id); }
  int32_t GetProductId(const QString& nr) override { return fReal.GetProductId(nr); }
  int32_t GetProdReorderCount(int32_t id) override { return fReal.GetProdReorderCount(id); }

private:
  AdmServer& fReal;
  int fStatus;
};

}  // namespace

// Whatever the reason for a refusal, the save must report it in one message, keep the changes and
// leave the product as unsaved.
TEST_F(AdmSaveServer, ARefusedSaveKeepsTheChanges) {
  AdmBoard b;
  publish(b, {{QStringLiteral("BoardSpecs.txt"), "ProductName=x\r\n"}});
  b.adm.PlaceRemark(TQelBox(0, 0, mm(5), mm(5)), QStringLiteral("note"));
  // A second kind of change beside the remark. The source set here under number 1 is the one found
  // at index 0 of fSources below.
  b.adm.SetSourceCopy(1, QStringLiteral("pnp.csv"), "R1,1,2,0\r\n");

  // A user of the company without the right to change products: the server answers 403.
  const std::unique_ptr<TdmAccessZIV> viewer = login(QStringLiteral("viewer"));
  // The browser and the backend refer to the viewer's connection, so all three stay alive until
  // the loop over the cases is done.
  TdmBrowserZIV viewerBrowser(*viewer);
  const std::unique_ptr<AdmServer> viewerServer = NewAdmServer(viewerBrowser);
  RefusingServer conflict(*backend, 409);
  RefusingServer silent(*backend, 0);
  // clang-format off
  const struct { const char* name; AdmServer* server; const char* says; } kCases[] = {
    {"Forbidden", viewerServer.get(), "You may not change product"},
    {"Conflict",  &conflict,          "Conflict"},
    {"NotStored", &silent,            "did not accept"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new object for each case starts with an empty list, so exactly one message must come from
    // each refused save.
    ScriptedMessages msgs;
    // The same manager is used for all three cases, so each refusal also has to leave the changes
    // in place for the next attempt.
    EXPECT_FALSE(b.adm.Save(*c.server));
    // This is an ASSERT because the next line reads the first entry, which must exist.
    ASSERT_EQ(msgs.asked.size(), 1);
    EXPECT_TRUE(msgs.asked[0].contains(QString::fromLatin1(c.says))) << msgs.asked[0].toStdString();
    EXPECT_TRUE(b.adm.FModRemark);
    EXPECT_TRUE(b.adm.fSources[0].Present());
    EXPECT_FALSE(b.adm.fHasSaved);
  }
  // Nothing reached the archive; a later save by the owner stores everything.
  QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), storedArchive()});
  EXPECT_FALSE(listing.contains(QStringLiteral("pnp.csv")));
  // The owner's save sends the changes that outlasted three refusals; both the remark and the
  // source copy must now be in the archive.
  ASSERT_TRUE(b.adm.Save(*backend));
  listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), storedArchive()});
  EXPECT_TRUE(listing.contains(QStringLiteral("pnp.csv")));
  EXPECT_TRUE(listing.contains(number + QStringLiteral("-rm.gbr")));
}

// What a user may do with a product is decided by the server: the same product gives a usable
// count to its owner and -1 to the viewer.
TEST_F(AdmSaveServer, FoundProductTakesItsStateFromTheServer) {
  AdmBoard b;
  publish(b, {});
  EXPECT_EQ(backend->GetProductId(number), prod->ProdID());
  EXPECT_EQ(ShareModeFromReorderCount(backend->GetProdReorderCount(prod->ProdID()), true), 0);
  const std::unique_ptr<TdmAccessZIV> viewer = login(QStringLiteral("viewer"));
  TdmBrowserZIV viewerBrowser(*viewer);
  EXPECT_EQ(NewAdmServer(viewerBrowser)->GetProdReorderCount(prod->ProdID()), -1);
}

namespace {

// A board's whole specification, as its product record holds it.
const QString kBoardSpec = QStringLiteral(
    "ProductName=Humidity sensor\r\nProductTypeID=1\r\nArticle=HS-36\r\nDescription=Sensor board "
    "rev C\r\n"
    "SizeX=36.6\r\nSizeY=18.8\r\nStyleID=2001\r\nStyleName=2001: Standard 1.6mm "
    "43um\r\nLayers=2\r\n"
    "Buildup=1550=P 18 x 18 "
    "P\r\nSolderTopID=4\r\nSolderTopColor=Blue\r\nSolderBotID=4\r\nSolderBotColor=Blue\r\n"
    "SurfaceFinishID=3\r\nSurfaceFinish=ENIG gold "
    "(Ni/Au)\r\nPTHoles=212\r\nNPHoles=4\r\nPTTools=7\r\n"
    "NPTools=2\r\nClearOuter=150\r\nTrackOuter=150\r\nRingOuter=125\r\nMinThruHole="
    "300\r\nMinRoutDia=2000\r\n"
    "EstWeight=3\r\nBoardArea=0.069\r\nRoutQty=1\r\nRoutLength=0.11\r\nCamNote=checked twice");

// Splits at the first equals sign alone, since a value may contain more of them: "Buildup=1550=P
// 18 x 18 P" gives the key Buildup and the value "1550=P 18 x 18 P". If a key is repeated, the
// last line wins.
QMap<QString, QString> keysOf(const QString& spec) {
  QMap<QString, QString> keys;
  for (const QString& line :
       spec.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts))
    keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
  return keys;
}

// Reads every member in full, so that two states of an archive can be compared by name and by
// content.
QMap<QString, QByteArray> membersOf(const QString& zipPath) {
  QFile f(zipPath);
  f.open(QIODevice::ReadOnly);
  const ZipArchive zip(f.readAll());
  QMap<QString, QByteArray> members;
  for (const QString& name : zip.Names()) members.insert(name, zip.Read(name));
  return members;
}

}  // namespace

// The window works on the product browser's row, which holds the product's names and kind only.
// A save changes the assembly's keys of the specification and its own members, and keeps every
// other key of the server's record and of BoardSpecs.txt, and every other file, as it was.
TEST_F(AdmSaveServer, SaveKeepsWhatItDoesNotOwn) {
  AdmBoard b;
  TQelLayerItem& cu = shownLayer(b.step(), LayCopperTop);
  // The pads at 110 and 111.6 have their middle at 110.8, where R1 is placed later; the one at 120
  // lies under C1.
  for (const double x : {110.0, 111.6, 120.0}) addPad(cu, x, 85, 0.9);
  QByteArray native;
  {
    QBuffer out(&native);
    out.open(QIODevice::WriteOnly);
    b.board.WriteToStream(out);
  }
  // ADM-old-cmt.gbr ends like a component layer but does not carry this product's number, so the
  // save has to treat it as a foreign file.
  publish(b,
          {{QStringLiteral("board.qel"), native},
           {QStringLiteral("BoardSpecs.txt"), kBoardSpec.toLatin1() + "\r\n"},
           {QStringLiteral("MessageToCAM.txt"), "Please use lead-free solder."},
           {QStringLiteral("Assembly drawing.pdf"), "%PDF-1.4 drawing"},
           {QStringLiteral("ADM-old-cmt.gbr"), "G04 other*\nM02*\n"}},
          kBoardSpec);
  const TtrnProduct* full = prod.get();
  TtrnProduct row;  // as the browser lists it
  row.SetProdID(full->ProdID());
  row.SetProdNr(number);
  row.SetName(full->Name());
  row.SetProdTypeID(1);
  row.SetPublisherName(full->PublisherName());
  // Replaces the full product that publish() had set. From here the manager knows a few fields,
  // and a save built from those alone would lose the rest of the specification.
  b.adm.SetProd(&row);

  const QMap<QString, QString> recordBefore = keysOf(backend->GetProductNVPs(row.ProdID()));
  // Makes sure that the server really returned the long specification; with a short record the
  // comparison below would prove little.
  ASSERT_GE(recordBefore.size(), 30);
  const QMap<QString, QByteArray> filesBefore = membersOf(storedArchive());
  // If the file were absent, value() would return empty bytes and the later comparison with the
  // former version would compare nothing with nothing.
  ASSERT_TRUE(filesBefore.contains(QStringLiteral("BoardSpecs.txt")));

  addComp(b.top(), {"R1", 110.8, 85, 0, "10k", "0603", "RC-10K"});
  addComp(b.top(), {"C1", 120, 85, 0, "100n", "0402", "CC-100N"});
  b.refresh();
  b.adm.SetModified(0);
  ScriptedMessages msgs;  // yes: save without mounting styles
  ASSERT_TRUE(b.adm.Save(*backend));

  // The keys a save may change or add. A key the save newly writes has to be listed here, or the
  // check for unexpected keys fails.
  const QStringList owned = {"CmpPTH", "CmpSMB", "CmpSMT", "CmpVar", "HasBOM", "HasPNP"};
  // Checks both directions: every earlier key not owned by the assembly keeps its value, and no
  // key appears that is neither old nor owned. The "<gone>" default separates a key that was lost
  // from one whose value is empty.
  const auto expectKept = [&](const QMap<QString, QString>& after, const char* where) {
    SCOPED_TRACE(where);
    for (auto it = recordBefore.cbegin(); it != recordBefore.cend(); ++it) {
      if (!owned.contains(it.key())) {
        EXPECT_EQ(after.value(it.key(), QStringLiteral("<gone>")).toStdString(),
                  it.value().toStdString())
            << it.key().toStdString();
      }
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
      EXPECT_TRUE(recordBefore.contains(it.key()) || owned.contains(it.key()))
          << it.key().toStdString();
    EXPECT_EQ(after.value(QStringLiteral("HasPNP")), QStringLiteral("YES"));
    EXPECT_EQ(after.value(QStringLiteral("HasBOM")), QStringLiteral("YES"));
  };
  const QString record = backend->GetProductNVPs(row.ProdID());
  expectKept(keysOf(record), "the server's record");
  const QString zip = storedArchive();
  const QMap<QString, QByteArray> filesAfter = membersOf(zip);
  // The file in the archive is held against the server's earlier record and not against its own
  // former text, so the two must agree on every key that is not owned.
  expectKept(keysOf(QString::fromLatin1(filesAfter.value(QStringLiteral("BoardSpecs.txt")))),
             "BoardSpecs.txt");
  EXPECT_EQ(filesAfter.value(QStringLiteral("BoardSpecs.txt.v0")),
            filesBefore.value(QStringLiteral("BoardSpecs.txt")));

  // Every file but those the save writes is byte for byte what it was.
  const QStringList written = {QStringLiteral("BoardSpecs.txt"), QStringLiteral("board.qel"),
                               number + QStringLiteral("-cmt.gbr")};
  for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it) {
    if (!written.contains(it.key())) {
      EXPECT_EQ(filesAfter.value(it.key()), it.value()) << it.key().toStdString();
    }
  }
  for (const QString& name : filesAfter.keys())
    EXPECT_TRUE(filesBefore.contains(name) || written.contains(name) ||
                name == QStringLiteral("BoardSpecs.txt.v0"))
        << name.toStdString();

  // Reopened, the product still has its size and build-up, and its board keeps its copper.
  const TtrnProduct reopened(record);
  EXPECT_EQ(reopened.SizeXStr(), full->SizeXStr());
  EXPECT_EQ(reopened.Buildup(), QStringLiteral("1550=P 18 x 18 P"));
  QBuffer file;
  file.setData(filesAfter.value(QStringLiteral("board.qel")));
  file.open(QIODevice::ReadOnly);
  // The board document is parsed directly from its member, so the copper found here cannot stem
  // from the Gerber files in the archive.
  const std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(file);
  ASSERT_TRUE(board && board->Step());
  TQelLayerItem* copper = board->Step()->FLayers.GetFirstItemWithLayerID(LayCopperTop);
  ASSERT_TRUE(copper);
  EXPECT_EQ(copper->FeatureCount(), 3);
  // Three pads could still have been moved or resized; the equal bounding box of the stored and
  // the original layer speaks against that.
  EXPECT_EQ(copper->CalculateBoundingBox(true), cu.CalculateBoundingBox(true));
}

// The window opens a product it is given by the browser's row on the record the server holds: an
// assembly's base product and status are there, not in the row.
TEST_F(AdmSaveServer, StoredRecordOfAProductKnownByItsRow) {
  AdmBoard b;
  publish(b, {},
          QStringLiteral("ProductName=Sensor "
                         "assembly\r\nProductTypeID=18\r\nBasedOnProd=100042\r\nAssyStatus=30"));
  // The row is given the id, the number and the type and nothing more, so the base product and the
  // status checked below can come just from the server.
  TtrnProduct row;
  row.SetProdID(prod->ProdID());
  row.SetProdNr(number);
  row.SetProdTypeID(18);
  const std::unique_ptr<TtrnProduct> record = StoredProductRecord(*backend, row);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->BasedOn(), QStringLiteral("100042"));
  EXPECT_EQ(record->AssyStatus(), 30);
  EXPECT_EQ(record->ProdID(), row.ProdID());
  EXPECT_TRUE(record->IsAssy());
}

// A part the bill of materials names and the placement file does not: the BOM import stands it
// left of the board. Saved, it is no placement: the stored layers hold the placed parts only, the
// user is asked first and the window keeps it unsaved. Moved onto its pads, it is saved there.
TEST_F(AdmSaveServer, APartWithoutPlacementIsNotSavedAsPlaced) {
  AdmBoard b;
  TQelLayerItem& cu = shownLayer(b.step(), LayCopperTop);
  for (const double x : {110.0, 111.6}) addPad(cu, x, 85, 0.9);
  // These two pads are for C7. Their middle is at 125.7, 88, the place where the part must end up
  // after the move.
  for (const double x : {125.2, 126.2}) addPad(cu, x, 88, 0.9);
  TQelLayerItem& outline = shownLayer(b.step(), LayOutline);
  for (const auto& [x, y] : {std::pair{100.0, 80.0}, std::pair{136.6, 98.8}})
    addPad(outline, x, y, 0.2);
  QByteArray native;
  {
    QBuffer out(&native);
    out.open(QIODevice::WriteOnly);
    b.board.WriteToStream(out);
  }
  publish(b, {{QStringLiteral("board.qel"), native}});
  // Both parts get a mounting style, so the question about absent styles does not come up and the
  // one about the unplaced part is the single one to expect.
  addComp(b.top(), {"R1", 110.8, 85, 0, "10k", "0603", "RC-10K"}).SetMnt(QStringLiteral("SMD"));
  b.refresh();

  // Has to be taken before the import: NoteUnplaced gets it afterwards to tell new parts from
  // those that were already there. Taken later, it would contain C7 as well.
  const AssemblyDataManager::ComponentIds before = b.adm.Components();
  BomImport bom;
  // Four rows of 15 empty cells, of which rows 1 and 2 are filled: the designator in column 1, the
  // part in column 2 and the mounting style in column 7. R1 is already on the board, C7 is not.
  bom.Parsed = {QStringList(15), QStringList(15), QStringList(15), QStringList(15)};
  bom.Parsed[1][1] = QStringLiteral("R1"), bom.Parsed[1][2] = QStringLiteral("RC-10K"),
  bom.Parsed[1][7] = QStringLiteral("SMD");
  bom.Parsed[2][1] = QStringLiteral("C7"), bom.Parsed[2][2] = QStringLiteral("CC-100N"),
  bom.Parsed[2][7] = QStringLiteral("SMD");
  TCompLayers lays;
  lays.Top = b.adm.Layer(LayCompTop);
  // Measured before the import, because a part standing beside the board could widen the box and
  // spoil the comparison with its left edge.
  const TQelBox bounds = b.step().CalculateBoundingBox(false);
  bom.ApplyBom(lays, bounds.SW());
  b.adm.AdoptComponentLayers(nullptr, nullptr);
  b.adm.NoteUnplaced(before);
  b.refresh();
  ASSERT_EQ(b.adm.UnplacedDesignators(), QStringList{QStringLiteral("C7")});
  // The pointer is used again after the save further down, so the test also relies on the save
  // leaving the window's own component in place.
  auto* c7 =
      dynamic_cast<TQelFeComponent*>(b.top().FSets.GetFeatureByDesig(QStringLiteral("C7"), true));
  ASSERT_TRUE(c7);
  EXPECT_LT(c7->Location().X, bounds.W);  // where the import stood it: beside the board

  {
    ScriptedMessages msgs;
    // One No is queued, so ConfirmSave must return false and nothing is saved yet. The block ends
    // this script before the next one, which answers Yes, takes over.
    msgs.answers = {mrNo};
    EXPECT_FALSE(b.adm.ConfirmSave());
    ASSERT_EQ(msgs.asked.size(), 1);
    EXPECT_EQ(
        msgs.asked[0],
        QStringLiteral("The following components of the bill of materials have no placement yet; "
                       "they stand left of the board:\r\nC7\r\nThey are not saved until they are "
                       "placed on their pads with the Move tool.\r\nDo you wish to save the other "
                       "changes now?"));
  }
  // Opens the stored product and lists the parts on its top layer in the order they are found; a
  // caller expecting more than one has to sort them.
  const auto storedDesignators = [&] {
    QFile f(storedArchive());
    f.open(QIODevice::ReadOnly);
    QBuffer file;
    file.setData(f.readAll());
    file.open(QIODevice::ReadWrite);
    QString reason;
    const std::unique_ptr<TQelBoard> board = CreateFromProdFile(file, &reason);
    QStringList des;
    const TQelLayerItem* l =
        board ? board->Step()->FLayers.GetFirstItemWithLayerID(LayCompTop) : nullptr;
    for (qsizetype s = 0; l && s < l->FSets.Count(); ++s)
      for (qsizetype i = 0; i < l->FSets.GetItem(s)->FFeatures.Count(); ++i)
        if (auto* c = dynamic_cast<TQelFeComponent*>(l->FSets.GetItem(s)->FFeatures.GetItem(i)))
          des << c->Des();
    return des;
  };
  ScriptedMessages msgs;
  ASSERT_TRUE(b.adm.ConfirmSave());
  ASSERT_TRUE(b.adm.Save(*backend));
  EXPECT_EQ(storedDesignators(), QStringList{QStringLiteral("R1")});
  QString gerber =
      QString::fromLatin1(member(storedArchive(), number + QStringLiteral("-cmt.gbr")));
  // TO.C is the Gerber attribute that names the component an object belongs to. R1 must be there,
  // while C7 may not appear anywhere in the file.
  EXPECT_TRUE(gerber.contains(QStringLiteral("%TO.C,R1*%")));
  EXPECT_FALSE(gerber.contains(QStringLiteral("C7")));
  EXPECT_TRUE(b.top().FSets.GetFeatureByDesig(QStringLiteral("C7"), true));  // still in the window
  // The save succeeded, yet the top stays marked as changed because C7 is still to be stored.
  EXPECT_TRUE(b.adm.FModTop);

  // Moved onto its pads, it is a placement like any other.
  ASSERT_TRUE(
      b.adm.FirstPick(AssemblyDataManager::PickBox(c7->Location(), c7->Location()), toolMove));
  // The box from 124.5, 87.3 to 126.9, 88.7 encloses both pads, which reach from 124.75 to 126.65
  // in X. Their middle is (125.2 + 126.2) / 2 = 125.7 in X and 88 in Y, so C7 must land there.
  ASSERT_TRUE(b.adm.SecondPick(AssemblyDataManager::PickBox(mmPt(124.5, 87.3), mmPt(126.9, 88.7)),
                               toolMove));
  EXPECT_EQ(c7->Location(), mmPt(125.7, 88));
  EXPECT_TRUE(b.adm.UnplacedDesignators().isEmpty());
  // The questions answered earlier are dropped, so the next check shows that a board with every
  // part placed is confirmed without asking.
  msgs.asked.clear();
  ASSERT_TRUE(b.adm.ConfirmSave());
  EXPECT_TRUE(msgs.asked.isEmpty()) << msgs.asked.join(u'|').toStdString();
  ASSERT_TRUE(b.adm.Save(*backend));
  // In contrast to the first save, nothing is held back now, so no flag may remain set.
  EXPECT_FALSE(b.adm.AnyModified());
  QStringList des = storedDesignators();
  des.sort();
  EXPECT_EQ(des, (QStringList{QStringLiteral("C7"), QStringLiteral("R1")}));
  gerber = QString::fromLatin1(member(storedArchive(), number + QStringLiteral("-cmt.gbr")));
  EXPECT_TRUE(gerber.contains(QStringLiteral("%TO.C,C7*%")));
  expectGerbvRenders(storedArchive());
}
