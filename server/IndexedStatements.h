#pragma once

// The statements whose look-ups the schema's indexes are for (CreateSchema): the handlers run
// them from here, so that what is checked to go by an index is what the server runs. Positional
// parameters, bound in order.
namespace server::indexed {

// Whose a quotation number is: the company of its first row (per number stored).
inline constexpr char kQuotationOwner[] =
    "SELECT trncoid FROM quotations WHERE quotenumber = ? ORDER BY id LIMIT 1";
// The rows of a quotation number for a product (per order position): number, product.
inline constexpr char kQuotedRows[] =
    "SELECT days, qty, prices, trncoid FROM quotations WHERE quotenumber = ? AND productid = ?";
// A product's quotations: product, all companies, the caller's company.
inline constexpr char kProductQuotes[] =
    "SELECT q.quotenumber, COALESCE(u.username, ''), q.days, q.qty FROM quotations q "
    "LEFT JOIN users u ON u.licenseid = q.licenseid WHERE q.productid = ? "
    "AND (? OR q.trncoid = ?) ORDER BY q.id";
// A licence's quotations: licence, all companies, the caller's company.
inline constexpr char kLicenseQuotes[] =
    "SELECT q.quotenumber, COALESCE(p.prodno, ''), q.days, q.qty FROM quotations q "
    "LEFT JOIN products p ON p.id = q.productid WHERE q.licenseid = ? "
    "AND (? OR q.trncoid = ?) ORDER BY q.id";
// Every order position of a company with its sums and dates: company.
inline constexpr char kCompanyOrderPositions[] =
    "SELECT o.orderdate, pr.prodno, p.id, pr.typeid, o.internordernumber, pr.nvps, "
    "COALESCE((SELECT SUM(json_extract(l.body, '$.LocalPrice')) FROM positionlines l "
    "WHERE l.positionid = p.id AND json_extract(l.body, '$.EventTypeId') IN (2000, 2002, 2005, 2006)), 0), "
    "COALESCE((SELECT SUM(json_extract(l.body, '$.Amount')) FROM positionlines l "
    "WHERE l.positionid = p.id AND json_extract(l.body, '$.EventTypeId') IN (2000, 2002)), 0), "
    "json_extract(p.body, '$.QuotationHours'), pr.styleid, "
    "json_extract(p.body, '$.AtCustomerDate'), (SELECT MIN(json_extract(l.body, "
    "'$.DateOfEvent')) FROM positionlines l WHERE l.positionid = p.id AND "
    "json_extract(l.body, '$.EventTypeId') = 2001) FROM positions p "
    "JOIN orders o ON o.id = p.orderid JOIN products pr ON pr.id = p.productid "
    "WHERE o.companyid = ? ORDER BY o.orderdate DESC, p.id";
// An order's positions as its confirmation prints them: order.
inline constexpr char kOrderPositions[] =
    "SELECT p.id, pr.nvps, pr.typeid, json_extract(p.body, '$.DeliveryAddrId'), "
    "json_extract(p.body, '$.DeliveryAttId'), json_extract(p.body, '$.InvoiceAddrId'), "
    "json_extract(p.body, '$.InvoiceAttId'), json_extract(p.body, '$.AtCustomerDate'), "
    "COALESCE(json_extract(p.body, '$.Options'), ''), COALESCE(pr.name, ''), "
    "COALESCE(pr.description, '') FROM positions p "
    "JOIN products pr ON pr.id = p.productid WHERE p.orderid = ? ORDER BY p.positionno, p.id";
// A position's price lines: position.
inline constexpr char kPositionPriceLines[] =
    "SELECT json_extract(body, '$.Amount'), COALESCE(json_extract(body, '$.Description'), ''), "
    "COALESCE(json_extract(body, '$.LocalPrice'), 0), json_extract(body, '$.EventTypeId') "
    "FROM positionlines WHERE positionid = ? AND "
    "json_extract(body, '$.EventTypeId') IN (2000, 2002, 2005, 2006) ORDER BY row, rowid";
// A company's addresses with their contacts: company.
inline constexpr char kCompanyAddresses[] =
    "SELECT a.id, a.name, a.address, a.postcode, a.cityname, a.countryid, a.addrtype, "
    "a.delivery, a.invoice, 1, a.active, c.id, c.firstname, c.title, c.active FROM addresses a "
    "LEFT JOIN contacts c ON c.addrid = a.id WHERE a.companyid = ? ORDER BY a.id, c.id";
// A company's contact persons: company.
inline constexpr char kCompanyContacts[] =
    "SELECT c.licenseid, c.firstname, c.departmentname, c.addrid, c.id FROM contacts c "
    "JOIN addresses a ON a.id = c.addrid WHERE a.companyid = ? ORDER BY c.id";
// An object's comments: its type, its ID.
inline constexpr char kObjectComments[] =
    "SELECT id, parenttype, parentid, popup, comment, licenseid FROM comments "
    "WHERE parenttype = ? AND parentid = ? ORDER BY id";
// A product's requests for quotation to a supplier: product, supplier.
inline constexpr char kProductSupplierRfqs[] =
    "SELECT id, ordertypeid, productid, requesterid, supplierid, sent, quote, ok, reqcomment, "
    "ipc, qtys, days, prices, licenseid, prodnvp, active FROM rfqs WHERE productid = ? "
    "AND supplierid = ? ORDER BY id";
// The parts a product's users have looked up, summed (per look-up logged): product.
inline constexpr char kProductLoggedParts[] =
    "SELECT COALESCE(SUM(qty), 0) FROM nexarlog WHERE productid = ?";
// The products a product is related to, both ways (a panel's boards, a board's panels): the
// product three times.
inline constexpr char kRelatedProducts[] =
    "SELECT p.id, p.typeid, p.prodno, p.name, p.article, p.description, p.ownerid "
    "FROM related r JOIN products p ON p.id = CASE WHEN r.productid = ? "
    "THEN r.relatedid ELSE r.productid END WHERE r.productid = ? OR r.relatedid = ? "
    "ORDER BY p.prodno";
// The products of a type related to a board (its test fixtures): board, type.
inline constexpr char kRelatedOfType[] =
    "SELECT f.id, f.prodno, f.nvps, f.ownerid FROM related r JOIN products f ON "
    "f.id = r.productid WHERE r.relatedid = ? AND f.typeid = ? ORDER BY f.id";
// A company's product names: company.
inline constexpr char kCompanyProductNames[] =
    "SELECT name FROM products WHERE ownerid = ? ORDER BY name";
// The number of the product of a type and name (the first made): type, name.
inline constexpr char kConnectorProductByName[] =
    "SELECT prodno FROM products WHERE typeid = ? AND name = ? ORDER BY id LIMIT 1";
// The shares a company made or was given: company, company.
inline constexpr char kCompanyShares[] =
    "SELECT s.id, s.partnerid, s.ownerid, s.ownername, s.productnumber, s.productalias, "
    "s.scope, s.expiredate, c.name FROM shares s LEFT JOIN companies c "
    "ON c.id = s.partnerid WHERE s.ownerid = ? OR s.partnerid = ? ORDER BY s.id";

}  // namespace server::indexed
