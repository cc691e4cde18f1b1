#pragma once

// What publishing and pricing a panel decide without a window: the product type of the new
// panel product, the tab question, the owner the boards have in common, and the record a price
// quotation is made for.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TtrnProduct;

// The type of a new panel product: 3 for one product, 4 for several; a flex base (5, 7, 8) adds
// 4, rigid-flex (9, 11, 12) 8, metal base (13, 15, 16) 12; bases of type 1, 3 or 4 keep 3 or 4,
// any other base type is taken as it is.
int32_t PanelProductType(int32_t baseType, bool severalProducts);

// The break-off tab check before a panel is saved or published: the text of the error that ends
// the command (ok false), or of the question to ask (ok true, question not empty), or nothing.
// alternative adds the advice to manufacture as individual boards (a panel of several products).
struct TabCheck {
  bool ok = true;
  QString message;
  bool question = false;
};
TabCheck CheckPanelTabs(int minTabCount, bool alternative);

// The owner the products of a panel have in common: 0 when they differ or none is found.
// ownerOf(i) gives the owner ID and name of the i-th product of the panel, nothing when that
// product is not found; it is asked in order and no more once two owners differ. Owner IDs are
// those the server stores with its products, its own company IDs (the user's is UserTrnCoID);
// the user's own company (ownCompany) counts as none.
struct CommonOwner {
  int32_t id = 0;
  QString name;
};
using ProductOwner = std::optional<std::pair<int32_t, QString>>;
CommonOwner FindCommonOwner(qsizetype count,
                            const std::function<ProductOwner(qsizetype)>& ownerOf,
                            int32_t ownCompany);

// The build-up text of a quotation for a board of n copper layers: "x", "x 35", or
// "P 18 x " + (n - 2) times "35 x " + "18 P".
QString QuoteBuildupText(int copperLayers);

// The record a price quotation of the panel is made for: the default board specification given
// the panel record's Name=Value text, named "Panelized " + the number's file-name part, without
// article, description, number, previous orders and ID; without a build-up the style and build-up
// of the copper count; panel state 2 for office users, 4 for others.
std::unique_ptr<TtrnProduct> PanelQuoteRecord(const QString& panelNVPs,
                                              const QString& prodNr,
                                              int copperLayers,
                                              bool officeUser);

// The quotation dialog (shows the record's prices); the quotations module installs it. Until one
// is installed the panel editor hides "Price &quotation".
using PanelQuoteDialog = std::function<void(TtrnProduct& product)>;
PanelQuoteDialog setPanelQuoteDialog(PanelQuoteDialog dialog);  // returns the previous one
const PanelQuoteDialog& panelQuoteDialog();
