#pragma once

#include "product/trnCompactBuild.h"
#include "specs/CircuitDataMatl.h"

#include <QString>

#include <cstdint>
#include <vector>

// What the materials catalogue window decides, apart from the window: how an answer is taken,
// which materials a layer style is offered, the rows of the material tree and the material
// record a chosen catalogue material becomes.

constexpr int32_t kMaxCataloguePages = 500;  // a server that never sends "[]" stops here
constexpr const char* kMaterialsUrlKey = "MaterialsCatalogueURL";  // section "Connection"
constexpr const char* kDefaultMaterialsUrl = "http://127.0.0.1:8711/";

// The base address of the catalogue (a setting); the page address appends
// "api/v1/materials?page=" and the page number.
QString MaterialsCatalogueBase();
QString MaterialsPageUrl(const QString& base, int32_t page);

enum class CatalogueAnswer : uint8_t { Page, End, AppError, NoMatch, Unrecognized };
// The kind of an answer; for NoMatch, `detail` gets the material type the server names.
CatalogueAnswer ClassifyCatalogueAnswer(const QString& text, QString& detail);
// The message the window shows for an answer that ends the loading (empty for Page and End).
QString CatalogueAnswerMessage(CatalogueAnswer kind, const QString& text, const QString& detail);

// The catalogue function shown for a layer style; false for styles without catalogue materials.
bool CatalogueFunction(TCBDLayerStyle style, cdcatalogue::TCDMatlStyle& function);
// A caption text naming the layer style ("dielectrics", "solder masks", ...).
QString CatalogueStyleText(TCBDLayerStyle style);
// "0: ≥600" ... "5: <100"; "" for -1; "≥" and the value for any other.
QString CtiClassText(int32_t n);

struct CatalogueRow {
  QString Group;  // the root node's caption before the count is appended
  int32_t Index = 0;  // in the material list
  QString Name, Manufacturer, Sheets, TgMin, Dk, CTI, HalFree, Remarks, Hint;
};
// The materials of a function, in list order.
std::vector<CatalogueRow> CatalogueRows(const cdcatalogue::TCDMatls& matls,
                                        cdcatalogue::TCDMatlStyle function);
// The material record a catalogue material gives for a layer style.
TCBDMatl CatalogueMatlRec(const cdcatalogue::TCDMatl& m, TCBDLayerStyle style);
