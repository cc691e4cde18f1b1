#include "SeedCorpusBoard.h"

#include "AppServer.h"
#include "CamArchiveBoard.h"
#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "platform/Exception.h"
#include "camimport/DrillTools.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <memory>

namespace server {

namespace {

constexpr const char* kNumber = "100010";

// The seeding runs before the server answers anyone: a folder it cannot use stops the start with
// the reason, rather than leaving the product missing without a word.
[[noreturn]] void refuse(const QString& folder, const QString& reason) {
  throw HttpError{500, QStringLiteral("--seed-board %1: %2").arg(folder, reason)};
}

// The folder's CAM files zipped, as a customer sends them: Gerber and drill files by their usual
// suffixes (the opener tells them apart by their content).
QByteArray archiveOf(const QDir& dir) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  int added = 0;
  static const QStringList camFiles = {
      QStringLiteral("*.gbr"), QStringLiteral("*.ger"), QStringLiteral("*.pho"), QStringLiteral("*.art"),
      QStringLiteral("*.gtl"), QStringLiteral("*.gbl"), QStringLiteral("*.gto"), QStringLiteral("*.gbo"),
      QStringLiteral("*.gts"), QStringLiteral("*.gbs"), QStringLiteral("*.gtp"), QStringLiteral("*.gbp"),
      QStringLiteral("*.gko"), QStringLiteral("*.gm1"), QStringLiteral("*.gml"), QStringLiteral("*.g[0-9]"),
      QStringLiteral("*.cnc"), QStringLiteral("*.drl"), QStringLiteral("*.xln"), QStringLiteral("*.exc")};
  QDir files(dir);
  files.setNameFilters(camFiles);
  files.setFilter(QDir::Files);
  files.setSorting(QDir::Name | QDir::IgnoreCase);
  for (const QString& name : files.entryList()) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    zip.Add(name, f.readAll());
    ++added;
  }
  return added ? zip.Commit() : QByteArray();
}

}  // namespace

void SeedCorpusBoard(QSqlDatabase& db, const QString& folder) {
  if (folder.isEmpty()) return;
  QSqlQuery known = Exec(db, QStringLiteral("SELECT 1 FROM products WHERE prodno = ?"),
                         {QString::fromLatin1(kNumber)});
  if (known.next()) return;
  const QDir dir(folder);
  if (!dir.exists()) refuse(folder, QStringLiteral("the folder does not exist"));
  const QByteArray archive = archiveOf(dir);
  if (archive.isEmpty())
    refuse(folder, QStringLiteral("the folder holds no Gerber or drill files (*.gbr, *.gtl, *.drl, *.cnc, ...)"));
  const QString name = dir.dirName();
  QString reason;
  const std::unique_ptr<TQelBoard> board =
      BoardOfCamArchive(archive, name + QStringLiteral(".zip"), QString::fromLatin1(kNumber), reason);
  if (!board) refuse(folder, QStringLiteral("its files cannot be read: ") + reason);
  if (!board->Step()->FLayers.GetFirstItemWithLayerID(256))
    refuse(folder, QStringLiteral("no board outline was found among its files; a product needs one"));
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

  Transaction tx(db);
  QSqlQuery ins = Exec(
      db,
      QStringLiteral("INSERT INTO products(prodno, name, article, description, typeid, ownerid, "
                     "publisherid, nvps, prodcmt, ownercmt, camname, buildup, styleid, created) "
                     "VALUES(?, ?, ?, ?, 1, 1, ?, '', 'Seeded product', '', 'CAM demo', ?, ?, ?)"),
      {QString::fromLatin1(kNumber), name, spec.Article(), spec.Description(), kPublisher,
       QStringLiteral("%1L FR4 1.6mm").arg(copper), style.toInt(), QDateTime::currentSecsSinceEpoch()});
  spec.SetProdID(ins.lastInsertId().toInt());
  const QString nvps = spec.GetNVPs();
  QBuffer stream;
  stream.open(QIODevice::WriteOnly);
  board->WriteToStream(stream);
  ProdFileTexts texts;
  texts.BoardSpecs = nvps;
  texts.PubInfo = QStringLiteral("Published=seed\r\n");
  const std::unique_ptr<QBuffer> file = WriteProdFile(stream.data(), texts);
  Exec(db, QStringLiteral("UPDATE products SET nvps = ?, archive = ? WHERE id = ?"),
       {nvps, file->data(), spec.ProdID()});
  // The partner company may make panels of it for manufacturing.
  Exec(db, QStringLiteral("INSERT INTO shares(partnerid, ownerid, ownername, productnumber, productalias, "
                          "scope, expiredate) VALUES(2, 1, 'Demo Electronics AS', ?, ?, 'Manuf', 0)"),
       {QString::fromLatin1(kNumber), name});
  tx.Commit();
}

}  // namespace server
