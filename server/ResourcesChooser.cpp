// The panel editor's product chooser: a company's board products with what the chooser shows and
// filters by (size, build-up, colours, finish), read from each product's specification text.
#include "AppServer.h"

#include <QSqlQuery>

namespace server {

namespace {

// The board kinds (bare boards and panels of every build kind, mixes) that a panel can hold.
const char kBoardTypes[] = "1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16";

}  // namespace

void AppServer::registerChooserRoutes() {
  // A company's boards, however many, each with its specification read: on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/chooserproducts"), true, [](Call& call) {
    // Only the user's own company, unless an office user asks for a customer's.
    int company = call.QueryInt(QStringLiteral("CompanyID"), 0);
    if (company == 0) company = call.User().TrnCoID;
    if (company != call.User().TrnCoID) call.Require(rOffice);

    QSqlQuery q =
        Exec(call.Db(),
             QStringLiteral("SELECT id, prodno, name, article, description, typeid, styleid, "
                            "buildup, nvps FROM products WHERE ownerid = ? AND typeid IN (%1) "
                            "ORDER BY prodno")
                 .arg(QLatin1String(kBoardTypes)),
             {company});
    MemTable table;
    const std::pair<const char*, FieldType> fields[] = {
        {"ProductID", FieldType::Integer},   {"ProductNumber", FieldType::String},
        {"ProductName", FieldType::String},  {"Article", FieldType::String},
        {"Description", FieldType::String},  {"ProductTypeID", FieldType::Integer},
        {"SizeX", FieldType::Float},         {"SizeY", FieldType::Float},
        {"Layers", FieldType::Integer},      {"StyleID", FieldType::Integer},
        {"Buildup", FieldType::String},      {"LegendTopID", FieldType::Integer},
        {"LegendBotID", FieldType::Integer}, {"SolderTopID", FieldType::Integer},
        {"SolderBotID", FieldType::Integer}, {"FinishID", FieldType::Integer},
    };
    for (const auto& [name, type] : fields) table.AddField(QString::fromLatin1(name), type);
    // Absent colours and finish are what the product record assumes for them: white legend,
    // green mask, lead-free HASL.
    const auto nvpInt = [](const QString& nvps, const char* key, int def = 0) {
      bool ok = false;
      const int v = NvpValue(nvps, QString::fromLatin1(key)).toInt(&ok);
      return ok ? v : def;
    };
    const auto nvpFloat = [](const QString& nvps, const char* key) {
      return NvpValue(nvps, QString::fromLatin1(key)).toDouble();
    };
    while (q.next()) {
      const QString nvps = q.value(8).toString();
      QString buildup = q.value(7).toString();
      if (buildup.isEmpty()) buildup = NvpValue(nvps, QStringLiteral("Buildup"));
      int style = q.value(6).toInt();
      if (style == 0) style = nvpInt(nvps, "StyleID");
      table.Append();
      const int row = table.RecordCount() - 1;
      const QVariant values[] = {q.value(0).toInt(),
                                 q.value(1).toString(),
                                 q.value(2).toString(),
                                 q.value(3).toString(),
                                 q.value(4).toString(),
                                 q.value(5).toInt(),
                                 nvpFloat(nvps, "SizeX"),
                                 nvpFloat(nvps, "SizeY"),
                                 nvpInt(nvps, "Layers"),
                                 style,
                                 buildup,
                                 nvpInt(nvps, "LegendTopID", 5),
                                 nvpInt(nvps, "LegendBotID", 5),
                                 nvpInt(nvps, "SolderTopID", 6),
                                 nvpInt(nvps, "SolderBotID", 6),
                                 nvpInt(nvps, "SurfaceFinishID", 6)};
      for (int c = 0; c < int(std::size(values)); ++c) table.SetCell(row, c, values[c]);
    }
    return Reply::Table(table);
  });
}

}  // namespace server
