// A stand-in for the outside public materials catalogue: GET api/v1/materials?page=N answers one
// page of materials as a JSON array, written compactly as that service writes it, and "[]" after
// the last page. No login. The catalogue is in the source and the same on every start: version-2
// dielectrics, solder masks, stiffeners and conductive materials, and one version-1 dielectric.
#include "AppServer.h"

#include "platform/Json.h"

#include <QStringList>

namespace server {
namespace {

// Answers each request from page texts that are built once and then reused. Every row of a fixed
// table becomes one JSON object, the rows are cut into pages in table order with the single
// older-layout record slipped in, and the route picks a page by its number. Nothing touches the
// database or changes after the first build, so the order of the rows alone decides what each page
// holds. The text fields are plain C strings that are read without a null check, so an absent
// value must be "", not a null pointer.
struct Matl {
  const char* id;
  const char* name;
  const char* function;
  const char* group;
  const char* manufacturer;
  bool flexible;
  const char* additional;  // "" none
  const char* remark;
  // Pasted between braces unescaped, so a mistake here breaks the JSON of the whole page; "" would
  // give an empty object.
  const char* attributes;  // the members of "attributes", compact JSON
};

// clang-format off
const Matl kMaterials[] = {
  {"sm-d-0001", "Kestrel FR-4 Standard", "dielectric", "FR-4", "Kestrel Laminates", false, "", "General purpose",
   R"("ipc_standard":4101,"ipc_slash_sheet":[21,24],"tg_min":130,"td_min":310,"resin":"Epoxy","resin_content":48.5,"woven_reinforcement":true,"reinforcement":"E-glass","dk":4.6,"df":0.018,"frequency":1,"cti":3)"},
  {"sm-d-0002", "Kestrel FR-4 Mid Tg", "dielectric", "FR-4", "Kestrel Laminates", false, "", "",
   R"("ipc_standard":4101,"ipc_slash_sheet":[124],"tg_min":150,"dk":4.4,"cti":2)"},
  {"sm-d-0003", "Kestrel FR-4 High Tg HF", "dielectric", "FR-4", "Kestrel Laminates", false, "halogen_free", "Halogen-free",
   R"("ipc_standard":4101,"ipc_slash_sheet":[21,126],"tg_min":170,"dk":4.3,"cti":600,"filler":["silica","aluminium hydroxide"])"},
  {"sm-d-0004", "Halden RF 350", "dielectric", "High frequency", "Halden Materials", false, "", "Low loss",
   R"("ipc_standard":4103,"ipc_slash_sheet":[10],"tg_min":280,"dk":3.48,"df":0.0037,"frequency":10)"},
  {"sm-d-0005", "Halden PI Flex 25", "dielectric", "Polyimide", "Halden Materials", true, "", "Adhesiveless",
   R"("ipc_standard":4204,"ipc_slash_sheet":[11],"thickness":25,"dk":3.4)"},
  {"sm-d-0006", "Brightwater CEM-3", "dielectric", "", "Brightwater Boards", false, "", "",
   R"("ipc_standard":4101,"ipc_slash_sheet":[0],"tg_min":125,"cti":175)"},
  {"sm-s-0001", "Morrow LPI Green", "soldermask", "Liquid photoimageable", "Morrow Coatings", false, "", "",
   R"("ipc_sm_840_class":"H","thickness":20)"},
  {"sm-s-0002", "Morrow LPI Matte Black", "soldermask", "Liquid photoimageable", "Morrow Coatings", false, "", "",
   R"("thickness":22)"},
  {"sm-s-0003", "Morrow Flex Cover", "soldermask", "Cover layer", "Morrow Coatings", true, "", "Polyimide cover",
   R"("ipc_sm_840_class":"FH","thickness":25)"},
  {"sm-t-0001", "Kestrel FR-4 Stiffener", "stiffener", "FR-4", "Kestrel Laminates", false, "", "",
   R"("thickness":300)"},
  {"sm-t-0002", "Halden PI Stiffener", "stiffener", "Polyimide", "Halden Materials", true, "", "",
   R"("thickness":125)"},
  {"sm-c-0001", "Northwind ED Copper", "conductive", "Copper foil", "Northwind Foils", false, "", "",
   R"("thickness":35,"foil_roughness":"standard")"},
  {"sm-c-0002", "Northwind RA Copper", "conductive", "Copper foil", "Northwind Foils", true, "", "Rolled annealed",
   R"("thickness":18,"foil_roughness":"low profile")"},
  {"sm-c-0003", "Alder Aluminium Base", "conductive", "Metal base", "Alder Metals", false, "", "",
   R"("thickness":1500,"thermal_conductivity":2.2)"},
};
// clang-format on

constexpr int kPerPage = 4;

// Builds the object by joining text, which fixes the order of the keys and keeps "version" written
// as 2.0. JsonQuote handles the string values; the id, function and additional fields are read as
// Latin-1, so they must stay ASCII, while the others may hold UTF-8.
QString v2Text(const Matl& m) {
  QString s = QStringLiteral("{\"version\":2.0,\"circuitdata_material_db_id\":") + JsonQuote(QLatin1String(m.id)) +
              QStringLiteral(",\"name\":") + JsonQuote(QString::fromUtf8(m.name)) +
              QStringLiteral(",\"function\":") + JsonQuote(QLatin1String(m.function)) +
              QStringLiteral(",\"group\":") + JsonQuote(QString::fromUtf8(m.group)) +
              QStringLiteral(",\"manufacturer\":") + JsonQuote(QString::fromUtf8(m.manufacturer)) +
              QStringLiteral(",\"flexible\":") + (m.flexible ? QStringLiteral("true") : QStringLiteral("false")) +
              QStringLiteral(",\"verified\":true");
  // The key is left out altogether when there is no value, unlike group and remark, which are
  // written even as "".
  if (*m.additional) s += QStringLiteral(",\"additional\":") + JsonQuote(QLatin1String(m.additional));
  s += QStringLiteral(",\"remark\":") + JsonQuote(QString::fromUtf8(m.remark));
  s += QStringLiteral(",\"attributes\":{") + QString::fromUtf8(m.attributes) + QStringLiteral("}}");
  return s;
}

// The one material of the older layout: generic attributes and a manufacturer object.
QString v1Text() {
  // Values here are strings even when they are numbers, and "null" is a quoted word, not a JSON
  // null. The dk value is itself JSON inside a string, ["4.5","4.7"], so a reader has to parse it
  // a second time.
  return QStringLiteral(
      "{\"circuitdata_version\":\"1.0\",\"id\":\"sm-d-0100\",\"name\":\"Brightwater FR-4 Classic\","
      "\"function\":\"dielectric\",\"group\":\"FR-4\",\"flexible\":false,"
      "\"manufacturer\":{\"name\":\"Brightwater Boards\",\"verified\":true,\"location\":\"null\",\"ul\":\"E000001\"},"
      "\"additional\":[\"halogen_free\"],\"remark\":\"Older record\","
      "\"material_attributes\":["
      "{\"name\":\"ipc_slash_sheet\",\"material_attribute_values\":[{\"value\":\"21\",\"value_type\":\"null\"},"
      "{\"value\":\"24\",\"value_type\":\"null\"}]},"
      "{\"name\":\"tg_min\",\"material_attribute_values\":[{\"value\":\"135\",\"value_type\":\"celsius\"}]},"
      "{\"name\":\"cti\",\"material_attribute_values\":[{\"value\":\"2\",\"value_type\":\"class\"}]},"
      "{\"name\":\"dk\",\"material_attribute_values\":[{\"value\":\"[\\\"4.5\\\",\\\"4.7\\\"]\",\"value_type\":\"null\"}]}"
      "]}");
}

// With 14 rows and the older record there are 15 items, which gives pages of 4, 4, 4 and 3.
QStringList pages() {
  QStringList texts;
  QStringList items;
  const int count = int(std::size(kMaterials));
  for (int i = 0; i < count; ++i) {
    items << v2Text(kMaterials[i]);
    // Index 4 opens the second page, so the older record lands second there, after sm-d-0005 and
    // before sm-d-0006 and sm-s-0001. Adding or removing rows before it, or changing kPerPage,
    // moves that page start and this index must be checked again.
    if (i == 4) items << v1Text();  // inside the second page: a page must begin with a version-2 material
    // One pass can add two items, so the size may step over kPerPage; >= still closes the page
    // then, where == would miss it. The second condition writes out the last, shorter page.
    if (items.size() >= kPerPage || i == count - 1) {
      texts << QStringLiteral("[") + items.join(u',') + QStringLiteral("]");
      items.clear();
    }
  }
  return texts;
}

}  // namespace

void AppServer::registerMaterialRoutes() {
  addRoute("GET", QStringLiteral("api/v1/materials"), false, [](Call& call) {
    const int page = call.QueryInt(QStringLiteral("page"));
    if (page < 1) throw HttpError{400, QStringLiteral("\"page\" must be 1 or more")};
    // Built on the first valid request; C++ makes this initialisation happen once even when
    // requests arrive together, and the list is only read afterwards.
    static const QStringList texts = pages();
    // Pages count from 1 and the list from 0. The check above keeps the index from going negative,
    // and this comparison keeps it within the list: page 4 reads texts[3], page 5 gets the empty
    // array with no error.
    const QString text = page <= texts.size() ? texts[page - 1] : QStringLiteral("[]");
    return Reply::Bytes(text.toUtf8(), "application/json");
  });
}

}  // namespace server
