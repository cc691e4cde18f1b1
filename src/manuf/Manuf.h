#pragma once

// Manufacturing packages of one product for one purpose, and the CAM pre-checks that prepare its
// layers and decide whether a package may leave the house. The public entry points are static;
// each makes an instance, runs it and frees it on every path.

#include "manuf/ManufProduct.h"
#include "geometry/QelBase.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class TQelBoard;
class TQelLayerItem;
class TQelListLayer;
class TQelStepItem;
class ZipArchive;

enum TManufTarget : uint8_t { mtNone, mtManuf, mtCust, mtPaste, mtCAM, mtUpload };

using TOnManufTray = std::function<void(const QString&)>;

// Placement and item lists of an assembly package. The assembly data files install them; empty
// slots (or an empty result) mean the package has no such member.
struct TManufAssemblyLists {
  std::function<QByteArray(TQelStepItem&)> PnP;  // tab-separated placement list
  std::function<QByteArray(TQelStepItem&)> BOM;  // item list with mounting, spreadsheet
};
// Installs the lists and returns the ones they replace.
TManufAssemblyLists setManufAssemblyLists(TManufAssemblyLists lists);
const TManufAssemblyLists& manufAssemblyLists();

// The named Gerber templates that checks and packages add as layers (fixture material, stencil
// frame texts, customer marks). The system holds no template data: with no source installed, or a
// source that knows no such name, no template layer is added. Installs a source and returns the
// one it replaces.
using TManufTemplateSource = std::function<std::unique_ptr<QBuffer>(const QString& templateName)>;
TManufTemplateSource setManufTemplateSource(TManufTemplateSource source);

// Values that belong to the trading firm's set-up, not to the code.
struct TManufConfig {
  QString CamMailbox = QStringLiteral("cam@example.invalid");
  QString JigEngineer = QStringLiteral("the fixture engineer");
  QString DepthRoutingContact = QStringLiteral("the CAM office");
  QStringList Company2378Lines = {
      QStringLiteral("Info: (A) This customer's board outlines must not be broken."),
      QStringLiteral("Info: (B) This customer's panels must be approved by e-mail."),
      QStringLiteral("Info: (C) Search this customer's documentation for components outside the board "
                     "outline and make the panel accordingly.")};
};
TManufConfig& manufConfig();

// Owner company ids that get lines or additions of their own.
namespace ManufCompany {
constexpr int32_t kNoChanges = 1760;
constexpr int32_t kRoHS = 1984;
constexpr int32_t kOutlineRules = 2378;
constexpr int32_t kPbFree = 3521;
constexpr int32_t kMBB = 8606;
constexpr int32_t kOffice = 306;  // the office that prepares the no-changes customer's products
}  // namespace ManufCompany

class TManuf {
public:
  // --- public operations -------------------------------------------------------------------
  static bool DownloadPaste(const QString& ProdNr, std::unique_ptr<QBuffer>& ms, bool AllowX2);
  static bool DownloadProd(const QString& ProdNr, QString& rpt, std::unique_ptr<QBuffer>& ms,
                           bool AllowX2, bool AsQEL, bool Cust);
  static bool DownloadRFQ(const QString& ProdNr, int32_t RFQType, std::unique_ptr<QBuffer>& ms, bool AllowX2);
  static std::unique_ptr<QBuffer> DownloadForCAM(const QString& ProdNr, QString& Log, bool Coupon,
                                                 TOnManufTray Tray);
  // Work orders cannot be loaded in this system: these refuse with a message.
  static bool DownloadWO(int32_t WOID, QString& rpt, std::unique_ptr<QBuffer>& ms, std::unique_ptr<QBuffer>& ms2,
                         bool DualZip, bool Updates, bool AllowX2, bool AsQEL);
  static QString CheckCAMMessages(const QString& ProdNr, TOnManufTray Tray, bool Silent);
  static bool CheckCanDownload(int32_t WOID, TOnManufTray Tray);
  static QString CheckForCAMUpload(const QString& ProdNr, QBuffer& ZipStream);
  static QString CheckForChanges(int32_t WOID);
  static bool CheckWarnings(int32_t WOID, TOnManufTray Tray);

  // --- instance (public for the tests; callers use the operations above) ---------------------
  TManuf();  // cleared, nothing loaded
  explicit TManuf(const QString& ProdNr);
  TManuf(int32_t WOID, TManufTarget Target, bool IsCheck);
  ~TManuf();
  TManuf(const TManuf&) = delete;
  TManuf& operator=(const TManuf&) = delete;

  void Init();
  void LoadProduct();
  // Puts products and a board in place of loading them (tests, tools that hold them already).
  // Such products have no archive on the server: nothing is copied from there.
  void Assign(std::unique_ptr<TManufProduct> prod, std::unique_ptr<TManufProduct> prodB,
              std::unique_ptr<TQelBoard> board);

  bool HasMessages(int kind) const;
  // An error line among the log's lines from this index on: what a reading added, apart from what
  // was logged before it.
  bool HasErrorsFrom(qsizetype first) const;
  QString MessagesOfKind(int kind);
  QString ChangesText() const { return fChanges.join(QStringLiteral("\r\n")); }
  QString LogText() const;

  void RunChecks();
  void SummarizeChecks();
  // The work-order checks on an order in place (the static operations load it by its ID first):
  // true when it may be downloaded; with errors the user is shown them.
  bool ConfirmCanDownload();
  // True when the product is released for manufacture: both products signed for CAM, no error,
  // and the warnings and the collected comments accepted by the user.
  bool ConfirmRelease();
  // The products' comments the release shows, each under its heading.
  QString ReleaseComments() const;
  static void AppendComment(QString& collected, const QString& comment, const QString& heading);
  bool CheckProductFiles(const QString& fileList);
  void CheckFresedim();
  void ReportUndefinedDCodes(const QString& msg);
  void ReportReaderError(const QString& msg);
  void CheckStencil();
  void CheckDepanel();
  void CheckTestFixture();
  void AddTestFixtureTemplates();
  void NamePalletLayers();
  // Customer additions of some owners, before a package is built; templates are held nowhere here.
  void AddCustomerLayers();
  QString NumberedLayerName(const QString& suffix) const;
  static std::unique_ptr<QBuffer> TemplateStream(const QString& templateName);
  TQelLayerItem* AddTemplateLayer(const QString& templateName, const QString& layerName, bool internal);
  void AddCommentLines(const QString& cmt, const QString& title);
  void CheckHoles();
  // The rout layer 260: D-code conventions, fresedim.txt, UL marks, date codes, routing layers.
  void CheckContour();
  // Every layer of a bare board prepared for export and compared with the product record.
  void CheckBoardLayers();
  void CheckSolderMaskOpenings();
  void AddOuterProfile(int32_t layerID, const QString& suffix);
  void DeleteDateCodePlaceholders(int32_t layerID);
  // The fresedim.txt diameter of a D-code in nm; -1,000,000 when missing or unreadable.
  int32_t FresedimDiameter(int32_t dcode) const;
  // fPrefix, ISO week, two-digit year, ".", the bare board's number: "BV0325.12345".
  QString DateCodeText() const;
  // Where the date-code text of a mark drawn with D50..D57 goes, for a text of that many characters.
  static TQelPoint MarkTextPosition(int32_t dcode, TQelPoint mark, int textLength);
  // A UL box with shorter side t and longer side m (nm) that encloses none of 28x2, 25x5, 17x7.5 mm.
  static bool ULBoxTooSmall(int64_t t, int64_t m);
  void CheckStackup(bool flexArea, bool coverOrStiffener);

  void BuildPackage();
  void BuildUpdatePackage();
  void BuildNativePackage();
  QString DescribeMember(const QString& name, bool useProdB) const;
  QString DescribeLayer(const TQelLayerItem& layer) const;
  QString SpecificationText(TManufProduct& prod, bool assy);
  TQelLayerItem* LayerFor(int32_t id);
  void AssignInternalLayerID(TQelLayerItem& layer);

  // Text as a member: Windows-1252, every line ended by CR LF; stored below 256 bytes, deflated
  // from 256. Blank text adds nothing. The name is made safe first.
  static void AddTextMember(const QString& text, const QString& name, ZipArchive& zip);
  static QByteArray TextBytes(const QString& text);

  // Reachable state
  QStringList fMsgs;
  QStringList fChanges;
  QStringList fDims;
  std::vector<int32_t> fChg;
  QString fAddName;
  QByteArray fAddStream;
  std::unique_ptr<TQelBoard> fBoard;
  TQelListLayer* fLayers = nullptr;
  bool fDualZip = false;
  QDate fDue;
  bool fHasUL = false;
  bool fIsCAM = false;
  bool fIsCheck = false;
  bool fIsRFQ = false;
  TOnManufTray fOnTray;
  int32_t fOrderType = 0;
  std::unique_ptr<QBuffer> fOutput;
  std::unique_ptr<QBuffer> fOutput2;
  QBuffer* fUploadStream = nullptr;  // mtUpload: the caller's archive to check; not owned
  std::unique_ptr<TQelBoard> fPanel;
  int32_t fPanelID = 0;
  QString fPrefix;
  std::unique_ptr<TManufProduct> fProd;
  std::unique_ptr<TManufProduct> fProdBOwned;  // set when the bare board is another product
  TManufProduct* fProdB = nullptr;
  int32_t fProdID = 0;
  TManufTarget fTarget = mtNone;
  int32_t fWOID = 0;
  bool fX2 = false;
  bool fOffline = false;  // products put in place by Assign: no server files

private:
  void Tray(const QString& s);
  void readBoard(std::unique_ptr<TQelBoard>& into, QBuffer& stream, const QString& name, bool nonGraphicOnly);
  void CheckFilesAndComments();
  void CheckReleaseState();
  void PrepareLayers(const std::vector<int32_t>& keep);
  QString productFileList(const TManufProduct& p) const;
  std::unique_ptr<QBuffer> productContent(const TManufProduct& p, const QString& name) const;
  int32_t productId(const TManufProduct& p) const;
  void addMember(const QString& name, const QString& descr, QStringList& list, ZipArchive& zip,
                 const QByteArray& data);
  void finishDescription(QStringList& list, ZipArchive& zip);
  // Returns the members written, one "layer ID=member name" line each, for the job file.
  QString addLayers(ZipArchive& zip, QStringList& descr, ZipArchive* zip2, QStringList* descr2);
  void addGerberJob(ZipArchive& zip, QStringList& descr, const QString& layerMembers);
  void copyServerFiles(ZipArchive& zip, QStringList& descr, ZipArchive* zip2, QStringList* descr2);
};

// Overlapping holes of one layer, in list order. Holes i < j overlap when twice their distance
// is below the sum of their widths. A sweep along x finds them; the result counts every
// overlapping pair and lists the first maxListed pairs in the order of the pairwise loop
// (i ascending, then j).
struct THoleAt {
  int32_t X = 0, Y = 0, W = 0;
};
int64_t FindHoleOverlaps(const std::vector<THoleAt>& holes, int maxListed, std::vector<std::pair<int, int>>& listed);
// A length in nm as millimetres "0.0#" in the invariant format, with "mm".
QString ManufMmText(int32_t nm);

// The invalid product number raised by the constructor and the checks.
QString ManufInvalidProduct(const QString& ProdNr);
