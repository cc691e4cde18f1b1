#pragma once

#include "utils/PdfDrawText.h"

#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class MemTable;
class QPainter;
class QPdfWriter;
class TtrnProduct;

// What the business documents ask of the rest of the program: the logged-in user, the backend's
// office records and products, the pictures of off-the-shelf products. The program uses the
// backend client (BackendBusDocServices); tests give their own.
class TBusDocServices {
public:
  virtual ~TBusDocServices() = default;
  virtual QString UserName() = 0;
  virtual bool AllowOffice() = 0;  // the user's office right
  // The office record ("name", "address", "postcode", "city", "countryid", "phone", "email",
  // "vat") of a backend company; backend errors propagate.
  virtual MemTable* OfficeByCompany(int32_t companyId) = 0;
  virtual int32_t ProductId(const QString& prodNr) = 0;  // 0 or less when unknown
  virtual std::unique_ptr<TtrnProduct> LoadProduct(int32_t id) = 0;
  virtual QImage ProductPicture(TtrnProduct& prod) = 0;  // null when there is none
};

class TdmAccessZIV;
class TdmBrowserZIV;

// The services over the logged-in backend client (products and the pictures of off-the-shelf
// products load through the installed product backend).
class TBackendBusDocServices : public TBusDocServices {
public:
  TBackendBusDocServices(TdmAccessZIV& access, TdmBrowserZIV& browser)
      : fAccess(access), fBrowser(browser) {}
  QString UserName() override;
  bool AllowOffice() override;
  MemTable* OfficeByCompany(int32_t companyId) override;
  int32_t ProductId(const QString& prodNr) override;
  std::unique_ptr<TtrnProduct> LoadProduct(int32_t id) override;
  QImage ProductPicture(TtrnProduct& prod) override;

private:
  TdmAccessZIV& fAccess;
  TdmBrowserZIV& fBrowser;
};

// The backend company of a sales office: 1 -> 304, 3 -> 306, 7 -> 4206, 8 -> 6478. Raises
// "Unrecognized sales office ID: " + id for any other office.
int32_t OfficeCompanyId(int32_t office);

// The configured addresses the documents print or return (section "BusinessDocuments" of the
// configuration file, neutral defaults): the order mailbox of an office kind ("Aps", "China",
// "DaRir", "Other") and the terms-of-sale page of an office kind ("Norway", "Denmark", "Other").
QString OrderMailbox(const QString& kind);
QString TermsOfSaleAddress(const QString& kind);

// The office-logo images ("DARIR", "Brenvik", "Tarnis", "RFQ"), null for another name.
QImage OfficeLogo(const QString& name);

// The writer of one business document: an A4 PDF drawn in centimetres from the page's top-left
// corner with the texts in boxes (PdfDrawTextCm), the blocks both documents share, and the
// document information put in by libqpdf when the document ends.
class TBusDocWriter {
public:
  explicit TBusDocWriter(TBusDocServices& services);
  ~TBusDocWriter();
  TBusDocWriter(const TBusDocWriter&) = delete;
  TBusDocWriter& operator=(const TBusDocWriter&) = delete;

  void BeginDoc();
  void NewPage();
  QByteArray EndDoc();

  void SetTitle(const QString& s) { setInfo(QStringLiteral("Title"), s); }
  void SetSubject(const QString& s) { setInfo(QStringLiteral("Subject"), s); }
  void SetAuthor(const QString& s) { setInfo(QStringLiteral("Author"), s); }

  // Text into (left, top, right, bottom) cm; returns the box's bottom.
  double Text(double l, double t, double r, double b, const QString& s, bool bold = false,
              PdfTextAlign h = PdfTextAlign::Leading, PdfTextAlign v = PdfTextAlign::Centre,
              bool frame = false);
  void Line(double x1, double y1, double x2, double y2);
  void SetFontSize(double points);
  double FontSize() const { return fSize; }
  void SetFontName(const QString& name);
  QString FontName() const { return fFont; }
  void SetItalic(bool on);
  void SetSilverFill(bool on);
  // A named office logo fitted into the box with its aspect kept; a picture fitted and centred.
  void DrawLogo(const QString& name, double l, double t, double r, double b);
  void DrawPicture(const QImage& image, double l, double t, double r, double b);

  double SectionHeading(const QString& title, double y);
  QString OfficeBlock(int32_t office);
  double ProductSection(TtrnProduct& prod, double y);
  double BoardSpecs(TtrnProduct& prod, bool InAssy, double y);
  double AssySpecs(TtrnProduct& prod, double y);
  double StencilSpecs(TtrnProduct& prod, double y);
  double OtherSpecs(TtrnProduct& prod, double y);
  static QString ShortText(const QString& s);

  TBusDocServices& Services() { return fServices; }

  QString ExtraInfo;
  QString OptionLines;
  QString OfficeBlockText;
  // The logos drawn, in order: what a reader of the page sees as images.
  QStringList LogosDrawn;

private:
  void applyFont();
  void setInfo(const QString& key, const QString& value);

  TBusDocServices& fServices;
  QBuffer fBuffer;
  std::unique_ptr<QPdfWriter> fPdf;
  std::unique_ptr<QPainter> fEngine;
  bool fBegun = false;
  bool fHasPage = false;
  QString fFont = QStringLiteral("Arial");
  double fSize = 6;
  bool fItalic = false;
  std::vector<std::pair<QString, QString>> fInfo;
};
