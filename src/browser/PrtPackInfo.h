#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// One line of a packing list.
struct TPrtProdInfo {
  QString ProdNr;
  QString ProdName;
  QString ProdRef;  // the customer's order reference
  QString Article;
  QString Qty;           // as the shipment lists it
  int32_t ProdType = 0;  // product type ID
  int32_t BoardsOnPanel = 0;
  QString OrderNr;
  int32_t ProdID = 0;
  int32_t WOType = 0;
  QString Tariff;

  void Clear() { *this = TPrtProdInfo(); }
};

// The ship-to address. Texts may mark line breaks with "##_13_10##".
struct TPrtAddrInfo {
  QString Company;
  QString Address;
  QString Country;
  QString City;
  QString Attention;
  QString Phone;

  void PopulateAddr(const QString& company, const QString& address, const QString& country, const QString& city);
  // The printed lines: attention, company, the address's lines, city, country, "Phone: ".
  QStringList Lines() const;
};

// A packing list on our A4 layout: the office's header, number, date and mix, the ship-to
// address and a row per product line, on as many pages as the lines need.
class TPrtPackInfo {
public:
  QString Number;
  QString Date;
  QString MixNo;
  QString OfficeName;
  QString OfficeAddr;
  QString OfficePhone;
  QString OfficeOrg;  // the office's organisation (VAT) number
  TPrtAddrInfo Addr;
  std::vector<TPrtProdInfo> Prods;

  void Add(const TPrtProdInfo& line) { Prods.push_back(line); }
  // Draws on the printer between the caller's begin and end of document (the painter is
  // active on it); further pages are started here.
  void PrintPackList(QPrinter& printer, QPainter& painter) const;
  // Writes the list as a PDF file; raises Exception when the file cannot be written.
  void PDFPackList(const QString& FileName) const;

private:
  void draw(QPagedPaintDevice& device, QPainter& painter) const;
};

// "##_13_10##" marks a line break in the server's texts.
QString PackListBreaks(const QString& text);
