// Catalogues (connectors, test-jig parts, a board's test fixtures), stencil frames and the mail
// resource. The server stores mail; it never sends it.
#include "AppServer.h"
#include "IndexedStatements.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace server {

namespace {

constexpr int kConnectorType = 35;  // off-the-shelf connector products: a catalogue every user sees
constexpr int kTestFixtureType = 24;

// Frames are owned by a company in the trading firm's numbering, or by our own number when the
// company has none there; owner 0 are the standard frames.
int frameCompany(const ServerUser& user) {
  return user.BrvCoID != 0 ? user.BrvCoID : user.TrnCoID;
}

struct FrameRow {
  int ownerId = 0;
  bool hasFile = false;
};

FrameRow visibleFrame(Call& call, int id) {
  QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT ownerid, file IS NOT NULL FROM stencilframes WHERE id = ?"), {id});
  if (!q.next()) throw HttpError{404, QStringLiteral("Stencil frame %1 not found").arg(id)};
  const FrameRow row{q.value(0).toInt(), q.value(1).toBool()};
  if (row.ownerId != 0 && row.ownerId != frameCompany(call.User()) && !call.User().Allow(rOffice))
    throw HttpError{403, QStringLiteral("The stencil frame %1 belongs to another company").arg(id)};
  return row;
}

// Changing a frame: the owner company's users with the publish right, or an office user; the
// standard frames only by office users.
void requireFrameChange(const Call& call, int ownerId) {
  const ServerUser& user = call.User();
  if (user.Allow(rOffice)) return;
  if (ownerId != 0 && ownerId == frameCompany(user) && user.Allow(rPublish)) return;
  throw HttpError{403, QStringLiteral("You may not change a stencil frame of another company")};
}

// A frame's name is one line of the frame lists.
constexpr qsizetype kMaxFrameNameChars = 255;

QString frameName(Call& call) {
  const QString name = call.BodyString(QStringLiteral("Name"));
  if (name.trimmed().isEmpty()) throw HttpError{400, QStringLiteral("The frame needs a name")};
  if (name.size() > kMaxFrameNameChars)
    throw HttpError{413, QStringLiteral("A frame name may have at most %1 characters, not %2")
                             .arg(kMaxFrameNameChars)
                             .arg(name.size())};
  return name;
}

double bodyNumber(Call& call, const QString& name) {
  const QJsonValue v = call.Body().value(name);
  if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < 0 || v.toDouble() > 1.0e7)
    throw HttpError{400, QStringLiteral("The field \"%1\" must be a number from 0 up").arg(name)};
  return v.toDouble();
}

}  // namespace

void AppServer::registerCatalogRoutes() {
  addRoute("GET", QStringLiteral("browser/connectorclasses"), true, [](Call& call) {
    // The mounting style goes out as the word people read ("SMT", "THT"): the chooser shows it as
    // sent and cuts it from the descriptions, which name it so.
    QSqlQuery q =
        Exec(call.Db(),
             QStringLiteral("SELECT class, pitch, CASE WHEN smt THEN 'SMT' ELSE 'THT' END AS smt, "
                            "description, id, variants, specs, price, image FROM connectorclasses "
                            "ORDER BY class, pitch, connectorclasses.smt, id"));
    return Reply::Table(ToTable(q, {{QStringLiteral("class"), FieldType::String},
                                    {QStringLiteral("pitch"), FieldType::Float},
                                    {QStringLiteral("smt"), FieldType::String},
                                    {QStringLiteral("description"), FieldType::String},
                                    {QStringLiteral("id"), FieldType::Integer},
                                    {QStringLiteral("variants"), FieldType::String},
                                    {QStringLiteral("specs"), FieldType::String},
                                    {QStringLiteral("price"), FieldType::String},
                                    {QStringLiteral("image"), FieldType::Blob}}));
  });

  // The product number of the connector product of that name; "" when there is none.
  addRoute("GET", QStringLiteral("browser/connectorproductbyname/{}"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(), QLatin1String(indexed::kConnectorProductByName),
                       {kConnectorType, call.Arg(0)});
    return Reply::Result(q.next() ? q.value(0).toString() : QString());
  });

  addRoute("GET", QStringLiteral("browser/testcatalog"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT id, prodno, name, nvps FROM testcatalog ORDER BY prodno"));
    return Reply::Table(ToTable(q, {{QStringLiteral("id"), FieldType::Integer},
                                    {QStringLiteral("ProdNo"), FieldType::String},
                                    {QStringLiteral("Name"), FieldType::String},
                                    {QStringLiteral("nvps"), FieldType::String}}));
  });

  // The test fixtures made for a board: products of the fixture type related to it (a list that
  // grows with the data, read on a worker).
  addDatabaseRoute("GET", QStringLiteral("browser/prodtestfixtures"), true, [](Call& call) {
    const QString number = call.Query(QStringLiteral("ProdNo"));
    QSqlQuery p = Exec(call.Db(), QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {number});
    if (!p.next()) throw HttpError{404, QStringLiteral("Product %1 not found").arg(number)};
    const ProductRow board = VisibleProduct(call, p.value(0).toInt());
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kRelatedOfType),
                       {board.id, kTestFixtureType});
    MemTable table = EmptyTable({{QStringLiteral("ProductID"), FieldType::Integer},
                                 {QStringLiteral("ProdNo"), FieldType::String},
                                 {QStringLiteral("nvps"), FieldType::String}});
    while (q.next()) {
      const ProductRow fixture{q.value(0).toInt(), q.value(1).toString(), q.value(3).toInt(), kTestFixtureType};
      if (!CanSee(call.Db(), call.User(), fixture)) continue;
      const int r = table.RecordCount();
      table.Append();
      for (int c = 0; c < 3; ++c) table.SetCell(r, c, q.value(c));
    }
    table.MarkAllLoaded();
    return Reply::Table(table);
  });

  // --- stencil frames -------------------------------------------------------------------------

  // Every company's frames for an office user: a list that grows with the data, read on a worker.
  addDatabaseRoute("GET", QStringLiteral("lumeth/stencilframes"), true, [](Call& call) {
    const bool office = call.User().Allow(rOffice);
    // Office users see every frame with its company's name; others the standard and their own.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT f.id, f.ownerid, COALESCE(c.name, ''), f.sizex, f.sizey, f.defthickness, "
                                      "f.defreduction, f.frametypeid, f.name, f.active, f.licensed FROM stencilframes f "
                                      "LEFT JOIN companies c ON c.brvcoid = f.ownerid AND f.ownerid <> 0 "
                                      "WHERE ? OR f.ownerid IN (0, ?) ORDER BY f.id"),
                       {office, frameCompany(call.User())});
    FieldList fields = {{QStringLiteral("ID"), FieldType::Integer},        {QStringLiteral("OwnerID"), FieldType::Integer},
                        {QStringLiteral("companyname"), FieldType::String}, {QStringLiteral("SizeX"), FieldType::Float},
                        {QStringLiteral("SizeY"), FieldType::Float},        {QStringLiteral("DefThickness"), FieldType::Integer},
                        {QStringLiteral("DefReduction"), FieldType::Integer}, {QStringLiteral("FrameTypeId"), FieldType::Integer},
                        {QStringLiteral("Name"), FieldType::String},        {QStringLiteral("Active"), FieldType::Boolean},
                        {QStringLiteral("Licensed"), FieldType::Boolean}};
    MemTable table = ToTable(q, fields);
    if (!office) {  // the company names are the office's to see
      MemTable without = EmptyTable({});
      for (const auto& [name, type] : fields)
        if (name != u"companyname") without.AddField(name, type);
      for (int r = 0; r < table.RecordCount(); ++r) {
        without.Append();
        for (int c = 0, w = 0; c < table.FieldCount(); ++c)
          if (c != 2) without.SetCell(r, w++, table.Cell(r, c));
      }
      without.MarkAllLoaded();
      return Reply::Table(without);
    }
    return Reply::Table(table);
  });

  addRoute("GET", QStringLiteral("lumeth/stencilframe/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    if (!visibleFrame(call, id).hasFile) throw HttpError{404, QStringLiteral("Stencil frame %1 has no file").arg(id)};
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT file FROM stencilframes WHERE id = ?"), {id});
    q.next();
    return Reply::Bytes(q.value(0).toByteArray(), "application/octet-stream");
  });

  // A frame's file, a mail and a frame with its file may be tens of MB: decoded and stored on a
  // worker.
  addDatabaseRoute("POST", QStringLiteral("lumeth/stencilframe/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    requireFrameChange(call, visibleFrame(call, id).ownerId);
    const QByteArray file = call.BodyBase64(QStringLiteral("Stream"));
    if (file.isEmpty()) throw HttpError{400, QStringLiteral("The field \"Stream\" is empty")};
    Transaction tx(call.Db());
    Exec(call.Db(), QStringLiteral("UPDATE stencilframes SET file = ? WHERE id = ?"), {file, id});
    tx.Commit();
    return Reply::Result(true);
  });

  // The frame record sends its sizes in hundredths of a millimetre; the list answers millimetres.
  addDatabaseRoute("POST", QStringLiteral("browser/stencilframe"), true, [](Call& call) {
    const int owner = int(call.BodyInt(QStringLiteral("OwnerId")));
    requireFrameChange(call, owner);
    const QString name = frameName(call);
    const double sizeX = bodyNumber(call, QStringLiteral("SizeX")) / 100.0;
    const double sizeY = bodyNumber(call, QStringLiteral("SizeY")) / 100.0;
    const QByteArray file = call.BodyBase64(QStringLiteral("Stream"), false);
    Transaction tx(call.Db());
    QSqlQuery ins = Exec(call.Db(),
                         QStringLiteral("INSERT INTO stencilframes(ownerid, name, sizex, sizey, defthickness, defreduction, "
                                        "frametypeid, active, licensed, file) VALUES(?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                         {owner, name, sizeX, sizeY, int(call.BodyInt(QStringLiteral("DefThickness"))),
                          int(call.BodyInt(QStringLiteral("DefReduction"))), int(call.BodyInt(QStringLiteral("FrameTypeId"))),
                          call.BodyBool(QStringLiteral("Licensed"), false, false) ? 1 : 0,
                          file.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(file)});
    const int id = ins.lastInsertId().toInt();
    tx.Commit();
    return Reply::Result(id);
  });

  // An existing row keeps its owner and frame type. The body is parsed and stored on a worker.
  addDatabaseRoute("PUT", QStringLiteral("browser/stencilframe/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    call.Body();
    Transaction tx(call.Db());  // the row checked is the row changed
    requireFrameChange(call, visibleFrame(call, id).ownerId);
    const QString name = frameName(call);
    // "Active" is the manager's check box; a client that does not send it leaves it as it was.
    QSqlQuery was = Exec(call.Db(), QStringLiteral("SELECT active FROM stencilframes WHERE id = ?"), {id});
    const bool active = call.BodyBool(QStringLiteral("Active"), false, was.next() && was.value(0).toBool());
    was.finish();
    Exec(call.Db(),
         QStringLiteral("UPDATE stencilframes SET name = ?, sizex = ?, sizey = ?, defthickness = ?, defreduction = ?, "
                        "licensed = ?, active = ? WHERE id = ?"),
         {name, bodyNumber(call, QStringLiteral("SizeX")) / 100.0, bodyNumber(call, QStringLiteral("SizeY")) / 100.0,
          int(call.BodyInt(QStringLiteral("DefThickness"))), int(call.BodyInt(QStringLiteral("DefReduction"))),
          call.BodyBool(QStringLiteral("Licensed"), false, false) ? 1 : 0, active ? 1 : 0, id});
    tx.Commit();
    return Reply::Result(true);
  });

  addRoute("DELETE", QStringLiteral("browser/stencilframe/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    requireFrameChange(call, visibleFrame(call, id).ownerId);
    Exec(call.Db(), QStringLiteral("DELETE FROM stencilframes WHERE id = ?"), {id});
    return Reply::Result(true);
  });

  // --- mail ------------------------------------------------------------------------------------

  // Stores a message the client composed; delivering it is the business's mail system's task.
  // A mail goes out on the company's behalf (quotations, confirmations): who may order may send.
  addDatabaseRoute("POST", QStringLiteral("general/mail"), true, [](Call& call) {
    if (!call.User().Allow(rOffice)) call.Require(rPurchase);
    const QJsonValue recipients = call.Body().value(QStringLiteral("Recipients"));
    if (!recipients.isArray() || recipients.toArray().isEmpty())
      throw HttpError{400, QStringLiteral("The field \"Recipients\" must be a list of addresses")};
    static const QRegularExpression kAddress(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+\\.[^@\\s<>,;\"]+$"));
    QStringList list;
    for (const QJsonValue& r : recipients.toArray()) {
      if (!r.isString() || !kAddress.match(r.toString()).hasMatch())
        throw HttpError{400, QStringLiteral("Invalid mail address: %1").arg(r.toString().left(100))};
      list.append(r.toString());
    }
    const QByteArray mime = call.BodyBase64(QStringLiteral("Mime"));
    if (mime.isEmpty()) throw HttpError{400, QStringLiteral("The field \"Mime\" is empty")};
    Transaction tx(call.Db());
    QSqlQuery ins = Exec(call.Db(), QStringLiteral("INSERT INTO mails(licenseid, recipients, mime, created) VALUES(?, ?, ?, ?)"),
                         {call.User().LicenseID, list.join(u','), mime, QDateTime::currentSecsSinceEpoch()});
    const int id = ins.lastInsertId().toInt();
    tx.Commit();
    return Reply::Result(id);
  });
}

}  // namespace server
