// The assembly data manager's save against the local server over real HTTP; the stored archive is
// read back by unzip, Python's zipfile and gerbv.
#include "AdmFixture.h"
#include "server/ServerProcess.h"

#include "backend/ZivConnection.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelFeComponent.h"
#include "board/QelProdFile.h"
#include "platform/Clock.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "PeerRequired.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace adm;

namespace {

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
  return QByteArray("317") + QByteArray(net).leftJustified(14, ' ') + "   " + QByteArray(des).leftJustified(6, ' ') + "-" +
         QByteArray(pin).leftJustified(4, ' ') + "       A" + access + "X" + x + "Y" + y + "X0400Y0000R000\r\n";
}

class AdmSaveServer : public ServerSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = login(QStringLiteral("demo"));
    browser = std::make_unique<TdmBrowserZIV>(*access);
    backend = NewAdmServer(*browser);
    setClockForTesting([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 30)); });
  }
  void TearDown() override { setClockForTesting({}); }
  std::unique_ptr<TdmAccessZIV> login(const QString& user) {
    auto a = std::make_unique<TdmAccessZIV>();
    a->SetServerUrl(server->Url());
    a->SetTimeoutMs(20000);
    a->Login(user, kDemoPassword);
    return a;
  }

  // A new product of the demo company; with members, its archive is marked as product files are.
  void publish(AdmBoard& b, const QList<QPair<QString, QByteArray>>& members) {
    static int serial = 0;
    number = QStringLiteral("ADM%1").arg(++serial);
    const QString nvps = QStringLiteral("ProductName=Assembly test\r\nProductTypeID=1\r\nProductNumber=") + number;
    int32_t id = 0;
    if (members.isEmpty()) {
      id = browser->PublishProduct(nvps, 0, nullptr, {});
    } else {
      ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
      for (const auto& [name, bytes] : members) zip.Add(name, bytes);
      QByteArray bytes = zip.Commit();
      QBuffer marked(&bytes);
      marked.open(QIODevice::ReadWrite);
      MarkQelSignature(marked);
      marked.seek(0);
      id = browser->PublishProduct(nvps, 0, &marked, {});
    }
    ASSERT_GT(id, 0);
    prod = std::make_unique<TtrnProduct>(nvps);
    prod->SetProdID(id);
    prod->SetProdNr(number);
    b.adm.SetProd(prod.get());
  }

  // The stored archive, its signature restored, in a file the peers can read.
  QString storedArchive() {
    std::unique_ptr<QBuffer> stored = browser->GetProductFile(prod->ProdID());
    EXPECT_TRUE(stored);
    if (!stored) return {};
    QByteArray bytes = stored->data();
    EXPECT_TRUE(bytes.startsWith("QEL") || bytes.startsWith("PK"));
    RestoreZipSignature(bytes);
    const QString path = dir.filePath(number + QStringLiteral(".zip"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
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
      problems.remove(QRegularExpression(QStringLiteral("[^\\n]*Unknown RS-274X extension found %T[FAOD]%[^\\n]*")));
      if (imagesOfNothing.contains(name)) {
        EXPECT_EQ(run(gerbv, {QStringLiteral("-x"), QStringLiteral("rs274x"), QStringLiteral("-o"), gbr + QStringLiteral(".out"), gbr}, &code).count(QStringLiteral("rror")), 0);
        EXPECT_EQ(code, 0);
        ++rendered;
        continue;
      }
      EXPECT_FALSE(problems.contains(QStringLiteral("rror")) || problems.contains(QStringLiteral("CRITICAL"))) << name.toStdString() << log.toStdString();
      EXPECT_TRUE(QFileInfo(gbr + QStringLiteral(".png")).size() > 0) << name.toStdString();
      ++rendered;
    }
    EXPECT_GT(rendered, 0);
  }

  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browser;
  std::unique_ptr<AdmServer> backend;
  std::unique_ptr<TtrnProduct> prod;
  QString number;
  QTemporaryDir dir;
};


}  // namespace

TEST_F(AdmSaveServer, OnlyRemarksChanged) {
  AdmBoard b;
  const QByteArray specs = "ProductName=Assembly test\r\nLayers=2\r\n";
  publish(b, {{QStringLiteral("ADM1-rm.gbr"), "G04 old remarks*\nM02*\n"},
              {QStringLiteral("MessageToCAM.txt"), "Please use lead-free solder."},
              {QStringLiteral("BoardSpecs.txt"), specs}});
  ASSERT_EQ(number, QStringLiteral("ADM1"));
  ASSERT_TRUE(b.adm.PlaceRemark(TQelBox(mm(5), mm(5), mm(15), mm(11)), QStringLiteral("Keep clear\r\nof the edge")));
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
  const QString out = run(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip}, &code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_EQ(out, QString::fromLatin1(specs));
  expectGerbvRenders(zip);
}

TEST_F(AdmSaveServer, EmptiedTopLayerIsOneZeroSizeFlash) {
  AdmBoard b;
  publish(b, {{QStringLiteral("BoardSpecs.txt"), "ProductName=x\r\n"}});
  addComp(b.top(), {"R1", 5, 5});
  addComp(b.top(), {"R2", 7, 5});
  b.refresh();
  b.adm.ClearComponents();
  ASSERT_TRUE(b.adm.Save(*backend));
  const QString zip = storedArchive();
  const QString gerber = QString::fromLatin1(member(zip, number + QStringLiteral("-cmt.gbr")));
  EXPECT_EQ(gerber.count(QStringLiteral("D03*")), 1) << gerber.toStdString();
  EXPECT_TRUE(gerber.contains(QStringLiteral("C,0"))) << gerber.toStdString();
  expectGerbvRenders(zip, {number + QStringLiteral("-cmt.gbr")});
}

// Every module opens a product by its board document: saved component layers go into it too, so
// the product reopens with its components; an emptied side is taken out of it.
TEST_F(AdmSaveServer, SavedComponentsAreInTheBoardDocument) {
  ScriptedMessages msgs;  // yes: save without mounting styles
  AdmBoard b;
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
  b.adm.SetModified(0);
  b.adm.SetModified(1);
  ASSERT_TRUE(b.adm.Save(*backend));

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
  b.adm.SetModified(1);
  ASSERT_TRUE(b.adm.Save(*backend));
  stored = reopened();
  EXPECT_EQ(designators(stored.get(), adm::LayCompTop), (QStringList{"R1", "R2"}));
  EXPECT_EQ(designators(stored.get(), adm::LayCompBot), QStringList());
}

TEST_F(AdmSaveServer, TestPointsFromDiskAndAProductWithoutArchive) {
  AdmBoard b;
  publish(b, {});  // no archive yet: the save starts one
  const QByteArray ipc = QByteArray("C  test\r\nP  JOB   board\r\nP  UNITS CUST 1\r\n") +
                         rec356("GND", "R1", "1", "01", "+001000", "+001000") +
                         rec356("VCC", "R1", "2", "01", "+002000", "+001000") +
                         rec356("GND", "C1", "1", "02", "+003000", "+001000") + "999\r\n";
  QBuffer stream;
  stream.setData(ipc);
  stream.open(QIODevice::ReadOnly);
  QString report;
  ASSERT_TRUE(b.adm.ImportTestPoints(stream, QStringLiteral("/home/u/board.ipc"), true, report)) << report.toStdString();
  EXPECT_EQ(b.adm.fSources[3].name, number + QStringLiteral(".ipc"));
  ASSERT_TRUE(b.adm.Save(*backend));
  const QString zip = storedArchive();
  const QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), zip});
  for (const QString& name : {number + QStringLiteral(".ipc"), number + QStringLiteral("-tpt.gbr"), number + QStringLiteral("-tpb.gbr")})
    EXPECT_TRUE(listing.contains(name)) << name.toStdString() << listing.toStdString();
  EXPECT_EQ(member(zip, number + QStringLiteral(".ipc")), ipc);
  expectGerbvRenders(zip);
}

namespace {

// The local server, except that the upload fails the way a server may refuse it.
class RefusingServer final : public AdmServer {
public:
  RefusingServer(AdmServer& real, int status) : fReal(real), fStatus(status) {}
  std::unique_ptr<QBuffer> GetProductFile(int32_t id) override { return fReal.GetProductFile(id); }
  bool PostProductFile(int32_t, QIODevice&) override {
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

TEST_F(AdmSaveServer, ARefusedSaveKeepsTheChanges) {
  AdmBoard b;
  publish(b, {{QStringLiteral("BoardSpecs.txt"), "ProductName=x\r\n"}});
  b.adm.PlaceRemark(TQelBox(0, 0, mm(5), mm(5)), QStringLiteral("note"));
  b.adm.SetSourceCopy(1, QStringLiteral("pnp.csv"), "R1,1,2,0\r\n");

  // A user of the company without the right to change products: the server answers 403.
  const std::unique_ptr<TdmAccessZIV> viewer = login(QStringLiteral("viewer"));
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
    ScriptedMessages msgs;
    EXPECT_FALSE(b.adm.Save(*c.server));
    ASSERT_EQ(msgs.asked.size(), 1);
    EXPECT_TRUE(msgs.asked[0].contains(QString::fromLatin1(c.says))) << msgs.asked[0].toStdString();
    EXPECT_TRUE(b.adm.FModRemark);
    EXPECT_TRUE(b.adm.fSources[0].Present());
    EXPECT_FALSE(b.adm.fHasSaved);
  }
  // Nothing reached the archive; a later save by the owner stores everything.
  QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), storedArchive()});
  EXPECT_FALSE(listing.contains(QStringLiteral("pnp.csv")));
  ASSERT_TRUE(b.adm.Save(*backend));
  listing = run(QStringLiteral("unzip"), {QStringLiteral("-l"), storedArchive()});
  EXPECT_TRUE(listing.contains(QStringLiteral("pnp.csv")));
  EXPECT_TRUE(listing.contains(number + QStringLiteral("-rm.gbr")));
}

TEST_F(AdmSaveServer, FoundProductTakesItsStateFromTheServer) {
  AdmBoard b;
  publish(b, {});
  EXPECT_EQ(backend->GetProductId(number), prod->ProdID());
  EXPECT_EQ(ShareModeFromReorderCount(backend->GetProdReorderCount(prod->ProdID()), true), 0);
  const std::unique_ptr<TdmAccessZIV> viewer = login(QStringLiteral("viewer"));
  TdmBrowserZIV viewerBrowser(*viewer);
  EXPECT_EQ(NewAdmServer(viewerBrowser)->GetProdReorderCount(prod->ProdID()), -1);
}
