#include "SeedCorpusBoard.h"

#include "AppServer.h"
#include "CamArchiveBoard.h"
#include "SeedPackages.h"
#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeature.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "camimport/DrillTools.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <memory>

namespace server {

namespace {

constexpr const char* kNumber = "100010";
constexpr int32_t kOuterTool = 2400000;  // the outer rout's cutter, D90

// The seeding runs before the server answers anyone: a folder it cannot use stops the start with
// the reason, rather than leaving the product missing without a word.
[[noreturn]] void refuse(const QString& folder, const QString& reason) {
  throw HttpError{500, QStringLiteral("--seed-board %1: %2").arg(folder, reason)};
}

bool isCamData(const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  return IsGerberOrDrill(RecognizeFileType(b, false));
}

// The folder's CAM files zipped, as a customer sends them: Gerber and drill files by their usual
// suffixes, and any other file whose content is Gerber or drill data (drill programs come as
// ".txt", ".drd", ".tap" and more); the opener tells them apart by their content.
QByteArray archiveOf(const QDir& dir) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  int added = 0;
  static const QStringList camFiles = {
      QStringLiteral("*.gbr"), QStringLiteral("*.ger"), QStringLiteral("*.pho"), QStringLiteral("*.art"),
      QStringLiteral("*.gtl"), QStringLiteral("*.gbl"), QStringLiteral("*.gto"), QStringLiteral("*.gbo"),
      QStringLiteral("*.gts"), QStringLiteral("*.gbs"), QStringLiteral("*.gtp"), QStringLiteral("*.gbp"),
      QStringLiteral("*.gko"), QStringLiteral("*.gm1"), QStringLiteral("*.gml"), QStringLiteral("*.g[0-9]"),
      QStringLiteral("*.cnc"), QStringLiteral("*.drl"), QStringLiteral("*.xln"), QStringLiteral("*.exc")};
  const QStringList named = QDir(dir).entryList(camFiles, QDir::Files);
  for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    if (!named.contains(name) && !isCamData(bytes)) continue;
    zip.Add(name, bytes);
    ++added;
  }
  return added ? zip.Commit() : QByteArray();
}

// A board made of a customer's files without a rout file ("---.gbr") has the contour the opener
// drew from its fabrication drawing: the rout layer is that contour, cut with the 2.4 mm outer
// tool (D90) as publishing writes it. The tool draws as a hair line, so the layer's box is the
// board's edge, which the record's size is taken from. The layer holds the contour's lines and
// arcs, as a rout file read in does: whoever opens the product makes its routes of those, and a
// routed slot copied over would be passed by, the board getting the router's path around its box
// and no profile. True when the layer was added.
bool addRoutLayer(TQelStepItem& step) {
  if (step.FLayers.GetFirstItemWithLayerID(260)) return false;
  const TQelLayerItem* contour = step.FLayers.GetFirstItemWithLayerID(256);
  if (!contour) return false;
  auto rout = std::make_unique<TQelLayerItem>(260);
  rout->AddSetItem(0);
  auto tool = std::make_unique<TQelShDrillTool>(0, false);
  tool->SetTag(90);
  tool->SetOrigWidth(kOuterTool);
  TQelShape* shape = rout->FShapes.Add(std::move(tool));
  for (qsizetype s = 0; s < contour->FSets.Count(); ++s) {
    const TQelListFeature& features = contour->FSets.GetItem(s)->Features();
    for (qsizetype i = 0; i < features.Count(); ++i) {
      const TQelFeature* feature = features.GetItem(i);
      if (const auto* slot = dynamic_cast<const TQelFeSlotItem*>(feature)) {
        for (std::unique_ptr<TQelFeature>& step : slot->SegmentFeatures(shape))
          rout->AddFeature(std::move(step));
        continue;
      }
      std::unique_ptr<TQelFeature> copy = feature->Clone(TQelPoint(0, 0), 0, false);
      copy->SetShape(shape);
      rout->AddFeature(std::move(copy));
    }
  }
  rout->CalculateBoundingBox(true);
  step.AddLayerItem(std::move(rout), QStringLiteral("---.gbr"));
  return true;
}

// The route table of the rout layer's tools ("90=2.4"), in millimetres; empty when the layer uses
// none of the rout D-codes.
QByteArray routeTable(const TQelStepItem& step) {
  const TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(260);
  QByteArray text;
  for (qsizetype i = 0; rout && i < rout->FShapes.Count(); ++i) {
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(rout->FShapes.GetItem(i));
    if (!tool || tool->Tag() < 60 || tool->Tag() > 94) continue;
    const int32_t dia = tool->OrigWidth() >= 1000 ? tool->OrigWidth() : tool->Width();
    text += QByteArray::number(tool->Tag()) + '=' + QByteArray::number(dia / 1e6, 'g', 6) + "\r\n";
  }
  return text;
}

// Seeds the folder's board as a new product, or as the product older (its row ID) again.
void seedBoard(QSqlDatabase& db, const QString& folder, int32_t older) {
  const QDir dir(folder);
  if (!dir.exists()) refuse(folder, QStringLiteral("the folder does not exist"));
  const QByteArray archive = archiveOf(dir);
  if (archive.isEmpty())
    refuse(folder, QStringLiteral("the folder holds no Gerber or drill files (*.gbr, *.gtl, *.drl, *.cnc, ...)"));
  const QString name = dir.dirName();
  QString reason, warnings;
  const std::unique_ptr<TQelBoard> board = BoardOfCamArchive(
      archive, name + QStringLiteral(".zip"), QString::fromLatin1(kNumber), reason, warnings);
  if (!board) refuse(folder, QStringLiteral("its files cannot be read: ") + reason);
  if (!warnings.isEmpty())  // seeded all the same, as the program opens such a board
    qWarning().noquote() << QStringLiteral(
                                "--seed-board %1: some of its data may be missing or wrong:\n%2")
                                .arg(folder, warnings);
  if (!board->Step()->FLayers.GetFirstItemWithLayerID(256))
    refuse(folder, QStringLiteral("no board outline was found among its files; a product needs one"));
  if (addRoutLayer(*board->Step())) {
    // As the opener does with a rout file it reads: the routes, and the board's profile that
    // panels place and measure it by, are made of the outline with the route table's cutters.
    TQelStepItem& step = *board->Step();
    step.AddRouteLayer(step.FLayers.GetFirstItemWithLayerID(260),
                       QString::fromLatin1(routeTable(step)), 0, false, QString(), false);
  }
  // The board's size is its outline's (the line the router follows), not the box of every layer:
  // legends and frames may reach past the edge.
  TQelLayerItem* outline = board->Step()->FLayers.GetFirstItemWithLayerID(260);
  if (!outline) outline = board->Step()->FLayers.GetFirstItemWithLayerID(256);
  const TQelBox box = outline->CalculateBoundingBox(false);
  const int copper = board->Step()->GetCopperLayerCount() > 2 ? 4 : 2;
  // The standard build of its copper count, so that the stack-up and the price have one.
  const QString style = copper == 4 ? QStringLiteral("4001") : QStringLiteral("2001");
  const QString build = copper == 4 ? QStringLiteral("1600=P 18 x 35 x 35 x 18 P")
                                    : QStringLiteral("1600=P 18 x 18 P");

  // The record the import would publish: the standard board specification with the board's
  // size, copper count, standard build and drill statistics.
  TtrnProduct spec(QStringLiteral("DEFAULT"));
  spec.SetProdNr(QString::fromLatin1(kNumber));
  spec.SetName(name);
  spec.SetArticle(QStringLiteral("DEMO-") + QString::fromLatin1(kNumber));
  spec.SetDescription(QStringLiteral("A real board: ") + name);
  spec.SetSizeX(float(box.GetWidth() / 1e6));
  spec.SetSizeY(float(box.GetHeight() / 1e6));
  spec.SetLayers(copper);
  spec.SetStyleID(style.toInt());
  spec.SetStyleName(style + QStringLiteral(": Standard 1.6mm 1oz"));
  spec.SetBuildup(build);
  // The hole and tool statistics of its drill layers, counted as the import's drill tab counts
  // them for a product it publishes.
  const TDrillFiles drills = DrillFilesOf(*board->Step());
  SetDrillStatistics(spec, drills);
  spec.SetDrillDepths(drills.DrillDepths());
  // Published by the demo engineer, as the row below says: the record names the publisher the way
  // a publish through the server stamps it, so the product sheet does not call it unknown.
  constexpr int kPublisher = 1001;
  QSqlQuery publisher = Exec(db, QStringLiteral("SELECT username FROM users WHERE licenseid = ?"), {kPublisher});
  if (publisher.next()) {
    spec.SetPublisherID(kPublisher);
    spec.SetPublisherName(publisher.value(0).toString());
  }
  publisher.finish();

  Transaction tx(db);
  if (older > 0) {
    spec.SetProdID(older);
  } else {
    QSqlQuery ins =
        Exec(db,
             QStringLiteral(
                 "INSERT INTO products(prodno, name, article, description, typeid, ownerid, "
                 "publisherid, nvps, prodcmt, ownercmt, camname, buildup, styleid, created) "
                 "VALUES(?, ?, ?, ?, 1, 1, ?, '', 'Seeded product', '', 'CAM demo', ?, ?, ?)"),
             {QString::fromLatin1(kNumber), name, spec.Article(), spec.Description(), kPublisher,
              QStringLiteral("%1L FR4 1.6mm").arg(copper), style.toInt(),
              QDateTime::currentSecsSinceEpoch()});
    spec.SetProdID(ins.lastInsertId().toInt());
  }
  const QString nvps = spec.GetNVPs();
  QBuffer stream;
  stream.open(QIODevice::WriteOnly);
  board->WriteToStream(stream);
  ProdFileTexts texts;
  texts.BoardSpecs = nvps;
  texts.PubInfo = QStringLiteral("Published=seed\r\n");
  const std::unique_ptr<QBuffer> file = WriteProdFile(stream.data(), texts);
  QByteArray archiveBytes = file->data();
  if (const QByteArray table = routeTable(*board->Step()); !table.isEmpty())
    archiveBytes = withMembers(archiveBytes, {{QStringLiteral("fresedim.txt"), table}});
  Exec(db, QStringLiteral("UPDATE products SET nvps = ?, archive = ? WHERE id = ?"),
       {nvps, archiveBytes, spec.ProdID()});
  // The partner company may make panels of it for manufacturing.
  if (older == 0)
    Exec(db,
         QStringLiteral(
             "INSERT INTO shares(partnerid, ownerid, ownername, productnumber, productalias, "
             "scope, expiredate) VALUES(2, 1, 'Demo Electronics AS', ?, ?, 'Manuf', 0)"),
         {QString::fromLatin1(kNumber), name});
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO settings VALUES('seeded-board-outline', '1')"));
  tx.Commit();
}

}  // namespace

void SeedCorpusBoard(QSqlDatabase& db, const QString& folder) {
  if (folder.isEmpty()) return;
  QSqlQuery known = Exec(db, QStringLiteral("SELECT id, archive FROM products WHERE prodno = ?"),
                         {QString::fromLatin1(kNumber)});
  if (!known.next()) {
    seedBoard(db, folder, 0);
    return;
  }
  // A board seeded before its outline layer held the contour's lines and arcs (or before it had
  // one) is seeded once more, while its package is still the seed's (a product published since is
  // left as it is); a folder that no longer gives the board leaves the product as it was.
  QSqlQuery upgraded =
      Exec(db, QStringLiteral("SELECT 1 FROM settings WHERE key = 'seeded-board-outline'"));
  if (upgraded.next() || !IsSeedPackage(known.value(1).toByteArray())) return;
  const int id = known.value(0).toInt();
  known.finish();  // no read stays open into the writes (AppServer.cpp, lingeringRead)
  try {
    seedBoard(db, folder, id);
  } catch (const HttpError&) {
    // the product stays as it was seeded before
  }
}

}  // namespace server
