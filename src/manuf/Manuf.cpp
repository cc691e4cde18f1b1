// TManuf: lifecycle, loading a product and its board, and the public operations.
#include "manuf/Manuf.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "platform/SafeFileName.h"
#include "platform/TextLines.h"
#include "readers/QelInParser.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>

namespace {
// Loads a product and its board from the server into a TManuf object, checks them, and hands back
// a package or the message log. The constructor taking a product number runs Init and LoadProduct;
// the public operation then sets target and flags, calls RunChecks and, for a download, builds the
// package and moves fOutput out. Findings travel as text lines in fMsgs, where the prefix "Error:
// " or "Warning: " tells HasMessages how grave they are, so new messages must keep that wording.
// An Exception ends in the public operation, which turns it into a message or a result text.
const QString kCRLF = QStringLiteral("\r\n");
}  // namespace

QString ManufInvalidProduct(const QString& ProdNr) {
  return QStringLiteral("Invalid product number: ") + ProdNr;
}

// The lists live in a function-local static, built on first use, so no other file's start-up order
// matters.
TManufAssemblyLists& assemblyListsSlot() {
  static TManufAssemblyLists lists;
  return lists;
}

// The swap leaves the previous lists in the parameter, which is returned; a caller can pass them
// back later to restore the earlier state.
TManufAssemblyLists setManufAssemblyLists(TManufAssemblyLists lists) {
  std::swap(assemblyListsSlot(), lists);
  return lists;
}

const TManufAssemblyLists& manufAssemblyLists() { return assemblyListsSlot(); }

// Hands out a reference to the one shared configuration, so a change made through it is seen by
// later callers too.
TManufConfig& manufConfig() {
  static TManufConfig config;
  return config;
}

TManuf::TManuf() { Init(); }

TManuf::TManuf(const QString& ProdNr) {
  Init();
  // The number becomes part of temporary and member names: refuse anything that is not a
  // plain name before asking the server.
  if (ProdNr.isEmpty() || SafeFileName(ProdNr) != ProdNr) throw Exception(ManufInvalidProduct(ProdNr));
  fProdID = dmBrowserZIV().GetProductId(ProdNr);
  // An ID below 1 counts as "no such product".
  if (fProdID < 1) throw Exception(ManufInvalidProduct(ProdNr));
  // Loading runs with the values Init has just set: target mtNone and no upload stream. Code that
  // needs another target while loading starts from the default constructor and calls LoadProduct
  // itself, as CheckForCAMUpload does.
  LoadProduct();
}

TManuf::TManuf(int32_t WOID, TManufTarget Target, bool IsCheck) {
  Init();
  fWOID = WOID;
  fTarget = Target;
  fIsCheck = IsCheck;
  // Work orders live in the order-handling backend, which this system does not have.
  throw Exception(QStringLiteral("Work order %1 cannot be loaded: work orders are not available in this system.")
                      .arg(WOID));
}

TManuf::~TManuf() = default;

// fProdB and fLayers own nothing: they point into fProd or fProdBOwned and into fBoard. They have
// to be cleared together with those owners, or they would dangle.
void TManuf::Init() {
  fAddName.clear();
  fAddStream.clear();
  fBoard.reset();
  fOutput.reset();
  fOutput2.reset();
  fUploadStream = nullptr;
  fPanel.reset();
  fProd.reset();
  fProdBOwned.reset();
  fProdB = nullptr;
  fLayers = nullptr;
  fChanges.clear();
  fDims.clear();
  fMsgs.clear();
  fChg.clear();
  fDualZip = fHasUL = fIsCAM = fIsCheck = fIsRFQ = fX2 = fOffline = false;
  fDue = QDate();
  fOrderType = fPanelID = fProdID = fWOID = 0;
  fTarget = mtNone;
  fPrefix = QStringLiteral("BV");
}

// Takes over ready-made objects instead of loading them. Setting fOffline makes productId return
// 0, so file lists come back empty and file contents null without the server being asked.
void TManuf::Assign(std::unique_ptr<TManufProduct> prod, std::unique_ptr<TManufProduct> prodB,
                    std::unique_ptr<TQelBoard> board) {
  fProd = std::move(prod);
  fProdBOwned = std::move(prodB);
  // Without a separate bare-board product, fProdB is the same object as fProd; other methods
  // compare the two pointers to tell the cases apart.
  fProdB = fProdBOwned ? fProdBOwned.get() : fProd.get();
  fBoard = std::move(board);
  // Borrowed from the board's step, so it must be derived again whenever fBoard is replaced; it is
  // null when there is no board or step.
  fLayers = fBoard && fBoard->Step() ? &fBoard->Step()->Layers() : nullptr;
  fOffline = true;
}

// Progress moves on by one step even when no callback is set.
void TManuf::Tray(const QString& s) {
  if (fOnTray) fOnTray(s);
  QelProgress().Advance(1);
}

// Gives the server ID, or 0 when offline. The ID already stored serves for fProd; another product,
// such as the base board, is looked up by its number.
int32_t TManuf::productId(const TManufProduct& p) const {
  if (fOffline) return 0;
  if (&p == fProd.get() && fProdID > 0) return fProdID;
  return dmBrowserZIV().GetProductId(p.ProdNr());
}

QString TManuf::productFileList(const TManufProduct& p) const {
  const int32_t id = productId(p);
  return id > 0 ? dmBrowserZIV().GetProductFileList(id) : QString();
}

// Null stands for a product without a valid ID, so callers test the pointer before they read.
std::unique_ptr<QBuffer> TManuf::productContent(const TManufProduct& p, const QString& name) const {
  const int32_t id = productId(p);
  return id > 0 ? dmBrowserZIV().GetProductContent(id, name) : nullptr;
}

// Reader failures do not stop loading; they become error lines of the log.
void TManuf::readBoard(std::unique_ptr<TQelBoard>& into, QBuffer& stream, const QString& name, bool nonGraphicOnly) {
  // C++ takes the first handler that fits, so the narrower exception types have to stay ahead of
  // the wider ones. Whatever arrives here is logged and the method returns normally; the caller
  // learns of a failure from fMsgs.
  try {
    const TQelOpened opened =
        nonGraphicOnly ? TQelOpenFile::OpenStream(into, name, stream, false, QString(),
                                                  fpNonGraphic, QString(), 0)
                       : TQelOpenFile::OpenProduct(into, name, stream, fpAll, QString(), 0, false);
    // A damaged file in the package is read as far as it goes: the log says which and what.
    for (const QString& line : opened.Warnings().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      fMsgs << QStringLiteral("Warning: ") + line;
  } catch (const EUndefinedDCodeException& e) {
    ReportUndefinedDCodes(e.Message());
  } catch (const Exception& e) {
    // This case is recognised by the message text alone, ignoring upper and lower case. If the
    // reader's wording changes, the message falls through to the general error line below.
    if (e.Message().contains(QStringLiteral("Extended Gerber mass parameter ignored"), Qt::CaseInsensitive))
      ReportReaderError(e.Message());
    else
      fMsgs << QStringLiteral("Error: Unknown exception encountered: ") + e.Message();
  } catch (const std::exception& e) {
    fMsgs << QStringLiteral("Error: Unknown exception encountered: ") + QString::fromUtf8(e.what());
  }
}

// Loads in a fixed order: product record, target checks, bare-board product of an assembly, board
// document, dimension file, panel, and last the assembly's own layers. Later steps rely on fProdB,
// fBoard and fLayers from the earlier ones. An unsuitable product throws, whereas a file that
// cannot be read leaves error lines and an early return.
void TManuf::LoadProduct() {
  fProd = std::make_unique<TManufProduct>(fProdID);
  // Both target checks come before any file is read, so a refused product costs only the reading
  // of its record.
  if (fTarget == mtPaste && !fProd->IsBoard())
    throw Exception(QStringLiteral("Paste mask data may only be exported from a PCB product."));
  if ((fTarget == mtCAM || fTarget == mtUpload) && fProd->IsAssy())
    throw Exception(QStringLiteral("CAM Download/Upload of PCBA products is not supported. The ADM must be "
                                   "used to modify a PCBA product."));
  Tray(QStringLiteral("blue"));
  fProdB = fProd.get();
  // An assembly's board document is always its base board's; a linked panel, when the user
  // takes it, is the bare-board product and adds its own document.
  const QString base = fProd->BasedOn().section(QLatin1Char(','), 0, 0).trimmed();
  bool onPanel = false;
  if (fProd->IsAssy()) {
    // The question appears only if the earlier conditions hold, since && stops at the first false
    // one.
    onPanel = fTarget == mtManuf && !fProd->AssyPanel().isEmpty() &&
              AskYesNo(QStringLiteral("There is a panel linked to this PCBA product. Do you wish to download data for "
                                      "the panel rather than for the single board PCB?"));
    // base is the first entry of the comma-separated BasedOn text, trimmed: "A100, B200" gives
    // "A100".
    const QString bare = onPanel ? fProd->AssyPanel() : base;
    const int32_t idB = dmBrowserZIV().GetProductId(bare);
    if (idB < 1) throw Exception(ManufInvalidProduct(bare));
    fProdBOwned = std::make_unique<TManufProduct>(idB, *fProd);
    // From here on fProdB names the bare board or the panel, while fProd remains the assembly.
    // fProdBOwned keeps the object alive.
    fProdB = fProdBOwned.get();
  }
  // Nothing left over from an earlier look at this product may stand in for what the server has.
  DeleteAppTempFilesByNumber(QString::number(fProdID));
  QBuffer own;
  own.open(QIODevice::ReadWrite);
  // For an upload the caller's stream takes the place of the local buffer, so the uploaded package
  // is examined and not the one on the server.
  QBuffer* work = fTarget == mtUpload && fUploadStream ? fUploadStream : &own;
  if (fTarget == mtUpload && fUploadStream) {
    // The caller may have left the stream at its end; reading has to start at the first byte.
    fUploadStream->seek(0);
    readBoard(fBoard, *work, fProd->ProdNr() + QStringLiteral(".zip"), true);
  } else {
    // An assembly reads its base board here even when the panel was chosen. fProdB is then the
    // panel, whose document goes into fPanel further down.
    readBoard(fBoard, *work, fProd->IsAssy() ? base : fProdB->ProdNr(), false);
  }
  Tray(QStringLiteral("yellow"));
  // Stops without throwing: the object stays usable and its log holds the reason. fLayers has not
  // been set yet, and the file checks and assembly layers below are skipped.
  if (HasMessages(0)) {
    fMsgs << QStringLiteral("Error: Unable to load product file. Please contact your local sales office/agent for "
                            "assistance.");
    return;
  }
  // Set only after reading, because readBoard may have put a new board into fBoard.
  fLayers = fBoard && fBoard->Step() ? &fBoard->Step()->Layers() : nullptr;
  fDims.clear();
  // The dimension file is fetched only if the file list passes its check. Empty lines at the end
  // are cut, so the last entry of fDims, if there is one, has text.
  if (CheckProductFiles(productFileList(*fProdB))) {
    if (auto dims = productContent(*fProdB, QStringLiteral("fresedim.txt")))
      fDims = textLines(QString::fromLatin1(dims->data()));
    while (!fDims.isEmpty() && fDims.last().isEmpty()) fDims.removeLast();
  }
  // Runs also when no dimension lines were found, with fDims empty.
  CheckFresedim();
  if (onPanel) {
    // Only an error of the panel's own reading stops here: neither a fresedim.txt error logged
    // before nor a warning about a damaged panel file is a panel that could not be loaded.
    const qsizetype before = fMsgs.size();
    QBuffer panel;
    panel.open(QIODevice::ReadWrite);
    readBoard(fPanel, panel, fProdB->ProdNr(), false);
    if (HasErrorsFrom(before)) {
      fMsgs << QStringLiteral("Error: Unable to load panel file. Please contact your local sales office/agent for "
                              "assistance.");
      return;
    }
  }
  // An assembly's own Gerber layers are laid over those of the base board. A product that is its
  // own bare board has nothing to add.
  if (fProd->IsAssy() && fProdB != fProd.get()) {
    CheckProductFiles(productFileList(*fProd));
    const QStringList names = productFileList(*fProd).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                                             Qt::SkipEmptyParts);
    for (const QString& n : names) {
      // Without a layer list there is nowhere to put a layer, so each name is passed over.
      if (!n.endsWith(QStringLiteral(".gbr"), Qt::CaseInsensitive) || !fLayers) continue;
      auto data = productContent(*fProd, n);
      // The name ending is only a first filter; the content must also be recognised as extended
      // Gerber.
      if (!data || RecognizeFileType(*data, false) != ftXGerber) continue;
      // Recognition may have moved the read position, and the parser needs the file from its
      // start.
      data->seek(0);
      QString report;
      // The try block stands inside the loop, so a layer that fails is logged and the next file
      // still gets its turn.
      try {
        auto layer = TQelInParser::Parse(*data, n, -1, report);
        // As in the board's own files: a damaged assembly layer is read as far as it goes and
        // the log says which and what.
        for (const QString& line : TQelInParser::CriticalWarnings(report, n).split(
                 QStringLiteral("\r\n"), Qt::SkipEmptyParts))
          fMsgs << QStringLiteral("Warning: ") + line;
        // Tested after the warnings are logged, so they are kept even when no layer came out.
        if (!layer) continue;
        // The ID is read before the move below, which leaves the pointer empty.
        const int32_t id = layer->LayerID();
        // An assembly layer replaces a board layer with the same ID. Deleting has to come before
        // adding, or the new layer would be removed as well.
        fLayers->DeleteByLayerID(id);
        fBoard->Step()->AddLayerItem(std::move(layer), n);
      } catch (const Exception& e) {
        fMsgs << QStringLiteral("Error: Unknown exception encountered: ") + e.Message();
      }
    }
  }
}

// Kind 0 asks for errors, any other value for warnings. Upper and lower case are ignored, but the
// prefix must open the line.
bool TManuf::HasMessages(int kind) const {
  const QString prefix = kind == 0 ? QStringLiteral("Error: ") : QStringLiteral("Warning: ");
  for (const QString& m : fMsgs)
    if (m.startsWith(prefix, Qt::CaseInsensitive)) return true;
  return false;
}

// Looks only at messages from index first onward. If 3 lines were logged before a step,
// HasErrorsFrom(3) reports errors of that step alone. The clamp turns an index past the end into
// an empty range, which gives false.
bool TManuf::HasErrorsFrom(qsizetype first) const {
  return std::any_of(fMsgs.cbegin() + std::clamp<qsizetype>(first, 0, fMsgs.size()), fMsgs.cend(),
                     [](const QString& m) {
                       return m.startsWith(QStringLiteral("Error: "), Qt::CaseInsensitive);
                     });
}

// Changes the log: lines of the other kind, and those with neither prefix, are removed from fMsgs
// for good. After MessagesOfKind(0), HasMessages(1) is false, so ask all other questions first.
QString TManuf::MessagesOfKind(int kind) {
  const QString prefix = kind == 0 ? QStringLiteral("Error: ") : QStringLiteral("Warning: ");
  fMsgs.removeIf([&](const QString& m) { return !m.startsWith(prefix, Qt::CaseInsensitive); });
  return LogText();
}

// The last line ends with a line break too; an empty log gives an empty text.
QString TManuf::LogText() const {
  QString r;
  for (const QString& m : fMsgs) r += m + kCRLF;
  return r;
}

// --- public operations --------------------------------------------------------------------------

bool TManuf::DownloadPaste(const QString& ProdNr, std::unique_ptr<QBuffer>& ms, bool AllowX2) {
  try {
    TManuf m(ProdNr);
    // LoadProduct makes the same test only for target mtPaste, which is not set until further
    // down, so the product type is checked here.
    if (!m.fProd->IsBoard())
      throw Exception(QStringLiteral("Paste mask data may only be exported from a PCB product."));
    // Either of the two layer IDs is enough. A null layer list, as after a failed board reading,
    // ends in the same message.
    if (!m.fLayers || (!m.fLayers->GetFirstItemWithLayerID(775) && !m.fLayers->GetFirstItemWithLayerID(1031)))
      // A blank before the number, as in every shown text: no word runs into the value after it.
      throw Exception(QStringLiteral("No stencil data found in product ") + ProdNr + QStringLiteral("."));
    m.fX2 = AllowX2;
    m.fTarget = mtPaste;
    m.RunChecks();
    m.BuildPackage();
    ms = std::move(m.fOutput);
    return true;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
}

bool TManuf::DownloadProd(const QString& ProdNr, QString& rpt, std::unique_ptr<QBuffer>& ms, bool AllowX2,
                          bool AsQEL, bool Cust) {
  try {
    TManuf m(ProdNr);
    m.fX2 = AllowX2;
    m.fTarget = Cust ? mtCust : mtManuf;
    rpt.clear();
    m.RunChecks();
    // Errors stop the download before a package is built; warnings alone let it pass.
    if (m.HasMessages(0))
      throw Exception(QStringLiteral("Download forbidden. There are one or more errors in the data which must be "
                                     "corrected by a CAM engineer."));
    rpt = m.ChangesText();
    if (AsQEL)
      m.BuildNativePackage();
    else
      m.BuildPackage();
    // m is destroyed on return, so the finished buffer has to be moved out to the caller.
    ms = std::move(m.fOutput);
    return true;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
}

bool TManuf::DownloadRFQ(const QString& ProdNr, int32_t RFQType, std::unique_ptr<QBuffer>& ms, bool AllowX2) {
  // Cleared first, so after a failure the caller does not find an older package in ms.
  ms.reset();
  try {
    TManuf m(ProdNr);
    m.fTarget = mtManuf;
    m.fIsRFQ = true;
    m.fOrderType = RFQType;
    m.fX2 = AllowX2;
    m.RunChecks();
    // The error lines themselves become the exception text, and the handler below puts the product
    // number in front. Stripping the log does no harm, as m is given up here.
    if (m.HasMessages(0)) throw Exception(m.MessagesOfKind(0));
    m.BuildPackage();
    ms = std::move(m.fOutput);
    return true;
  } catch (const Exception& e) {
    ShowMsg(QStringLiteral("Can not download product ") + ProdNr + QStringLiteral(" due to the following error(s):") +
                kCRLF + e.Message(),
            MsgKind::Error);
    return false;
  }
}

std::unique_ptr<QBuffer> TManuf::DownloadForCAM(const QString& ProdNr, QString& Log, bool /*Coupon*/,
                                                TOnManufTray Tray) {
  try {
    TManuf m(ProdNr);
    m.fOnTray = std::move(Tray);
    m.fX2 = true;
    m.fIsCAM = true;
    m.fTarget = mtCAM;
    m.RunChecks();
    // This message only informs: the package is built with errors or warnings alike, unlike in
    // DownloadProd.
    if (m.HasMessages(0) || m.HasMessages(1))
      ShowMsg(ProdNr + QStringLiteral(" has ") +
                  (m.HasMessages(0) ? QStringLiteral("errors which must") : QStringLiteral("warnings which may need to")) +
                  QStringLiteral(" be addressed."),
              MsgKind::Information);
    m.BuildPackage();
    // Taken after the build, so that lines logged while building are included.
    Log = m.LogText();
    // fOutput is a member and not a local variable, so return would not move it by itself, and a
    // unique_ptr cannot be copied.
    return std::move(m.fOutput);
  } catch (const Exception& e) {
    ShowMsg(QStringLiteral("Exception: ") + e.Message(), MsgKind::Error);
    return nullptr;
  }
}

bool TManuf::DownloadWO(int32_t WOID, QString& rpt, std::unique_ptr<QBuffer>& ms, std::unique_ptr<QBuffer>& ms2,
                        bool /*DualZip*/, bool /*Updates*/, bool /*AllowX2*/, bool /*AsQEL*/) {
  // All outputs are emptied before anything can throw, so a failed call leaves no old data behind.
  rpt.clear();
  ms.reset();
  ms2.reset();
  try {
    TManuf m(WOID, mtManuf, false);
    return false;
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
}

QString TManuf::CheckCAMMessages(const QString& ProdNr, TOnManufTray Tray, bool Silent) {
  // Declared outside the try block so that the handler can add the log gathered so far. If the
  // constructor itself throws, m is still null and only the exception text is shown.
  std::unique_ptr<TManuf> m;
  try {
    m = std::make_unique<TManuf>(ProdNr);
    m->fOnTray = std::move(Tray);
    m->fTarget = mtNone;
    m->fIsCAM = true;
    m->RunChecks();
    const QString result = m->LogText();
    // Silent holds back the findings, which the caller then takes from the returned log; an
    // exception is still shown.
    if (!Silent) {
      if (m->HasMessages(0))
        ShowMsg(QStringLiteral("There are errors on product ") + ProdNr + QStringLiteral(".") + kCRLF +
                    QStringLiteral("It is not ready for download to the manufacturer."),
                MsgKind::Error);
      else if (m->HasMessages(1))
        ShowMsg(QStringLiteral("There are warnings on product ") + ProdNr + QStringLiteral(".") + kCRLF +
                    QStringLiteral("Check that all warnings have been processed before signing for CAM."),
                MsgKind::Warning);
      else {
        // The signature is read from fProdB, so for an assembly it is the bare board's.
        const bool signedCAM = m->fProdB->HasCAM();
        ShowMsg((signedCAM ? QStringLiteral("CAM was performed by: ") + m->fProdB->CamUserName()
                           : QStringLiteral("Product has not been signed for CAM.")) +
                    kCRLF + QStringLiteral("No warnings found on this product. Ready for production!") +
                    (signedCAM ? QString() : QStringLiteral(" (Once CAM has been signed.)")),
                MsgKind::Information);
      }
    }
    return result;
  } catch (const Exception& e) {
    ShowMsg(QStringLiteral("Exception: ") + e.Message() + kCRLF + (m ? kCRLF + m->LogText() : QString()),
            MsgKind::Error);
    return QString();
  }
}

bool TManuf::CheckCanDownload(int32_t WOID, TOnManufTray Tray) {
  try {
    TManuf m(WOID, mtNone, false);
    m.fOnTray = std::move(Tray);
    return m.ConfirmCanDownload();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return false;
  }
}

// Only errors refuse the download; warnings pass without a message. On refusal the log keeps just
// its error lines.
bool TManuf::ConfirmCanDownload() {
  RunChecks();
  if (!HasMessages(0)) return true;
  ShowMsg(QStringLiteral("This product has errors and is not ready for download.") + kCRLF +
              QStringLiteral("You must contact a CAM engineer to resolve the issues.") + kCRLF + MessagesOfKind(0),
          MsgKind::Error);
  return false;
}

QString TManuf::CheckForCAMUpload(const QString& ProdNr, QBuffer& ZipStream) {
  try {
    // The default constructor is used because target and upload stream must be in place before
    // LoadProduct runs. The number check of the other constructor is therefore repeated here.
    TManuf m;
    if (ProdNr.isEmpty() || SafeFileName(ProdNr) != ProdNr) throw Exception(ManufInvalidProduct(ProdNr));
    m.fProdID = dmBrowserZIV().GetProductId(ProdNr);
    if (m.fProdID <= 0) throw Exception(ManufInvalidProduct(ProdNr));
    m.fIsCAM = true;
    m.fTarget = mtUpload;
    m.fX2 = true;
    // Only borrowed: the caller's stream outlives m, which is local to this block.
    m.fUploadStream = &ZipStream;
    m.LoadProduct();
    m.RunChecks();
    if (m.HasMessages(0) || m.HasMessages(1))
      ShowMsg(ProdNr + QStringLiteral(" has ") +
                  (m.HasMessages(0) ? QStringLiteral("errors which must") : QStringLiteral("warnings which may need to")) +
                  QStringLiteral(" be addressed."),
              MsgKind::Information);
    return m.LogText();
  } catch (const Exception& e) {
    // Handed back as text without a message box, so the caller has to look at the result.
    return QStringLiteral("Exception: ") + e.Message();
  }
}

QString TManuf::CheckForChanges(int32_t WOID) {
  try {
    TManuf m(WOID, mtNone, false);
    m.RunChecks();
    if (m.HasMessages(0)) return QStringLiteral("Errors encountered:") + kCRLF + m.MessagesOfKind(0);
    return m.ChangesText();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return QStringLiteral("Exception encountered");
  }
}

bool TManuf::CheckWarnings(int32_t WOID, TOnManufTray Tray) {
  std::unique_ptr<TManuf> m;
  try {
    m = std::make_unique<TManuf>(WOID, mtNone, true);
    m->fOnTray = std::move(Tray);
    return m->ConfirmRelease();
  } catch (const Exception& e) {
    ShowMsg(QStringLiteral("Exception: ") + e.Message() + kCRLF + (m ? kCRLF + m->LogText() : QString()),
            MsgKind::Error);
    return false;
  }
}

// Adds a heading and its comment after a blank line; a blank comment adds nothing, not even its
// heading. The outer trim removes the leading line breaks of the first entry, so heading "H" and
// comment "x" give "H", a line break and "x".
void TManuf::AppendComment(QString& collected, const QString& comment, const QString& heading) {
  if (comment.trimmed().isEmpty() || heading.trimmed().isEmpty()) return;
  collected = (collected + kCRLF + kCRLF + heading + kCRLF + comment.trimmed()).trimmed();
}

// Collects the comments that the person releasing the product should see, without repeating them.
// For a bare board both references are the same object, so the second half adds nothing.
QString TManuf::ReleaseComments() const {
  const TManufProduct& p = *fProd;
  const TManufProduct& b = *fProdB;
  const bool two = &p != &b;
  QString c;
  AppendComment(c, p.CmtPopup(), QStringLiteral("PRODUCT comment for ") + p.ProdNr());
  if (two) AppendComment(c, b.CmtPopup(), QStringLiteral("PRODUCT comment for ") + b.ProdNr());
  AppendComment(c, p.fOwnerCmt, QStringLiteral("CUSTOMER comment for ") + p.OwnerName());
  // Names are compared, not records: when one customer owns both products, the customer comment
  // appears once, under the first.
  if (b.OwnerName() != p.OwnerName())
    AppendComment(c, b.fOwnerCmt, QStringLiteral("CUSTOMER comment for ") + b.OwnerName());
  // A ship-to customer who is also the owner has been quoted already. If A owns both products and
  // both last shipped to B, the result has one comment for A and one for B.
  if (p.fShipName != p.OwnerName())
    AppendComment(c, p.fShipCmt, QStringLiteral("LAST SHIP TO CUSTOMER comment for ") + p.fShipName);
  if (b.fShipName != p.fShipName)
    AppendComment(c, b.fShipCmt, QStringLiteral("LAST SHIP TO CUSTOMER comment for ") + b.fShipName);
  AppendComment(c, p.fOrderCmt, QStringLiteral("LAST ORDER comment for ") + p.ProdNr());
  if (two) AppendComment(c, b.fOrderCmt, QStringLiteral("LAST ORDER comment for ") + b.ProdNr());
  return c;
}

// The first obstacle found decides, in the order missing CAM signature, errors, warnings,
// comments. The first two refuse outright, the others leave the decision to the user.
bool TManuf::ConfirmRelease() {
  RunChecks();
  const QString comments = ReleaseComments();
  const QString nr = fProd->ProdNr();
  // For an assembly both the product and its bare board must be signed; otherwise the two tests
  // ask the same object.
  if (!fProd->HasCAM() || !fProdB->HasCAM()) {
    ShowMsg(QStringLiteral("Product ") + nr +
                (fProdB != fProd.get() ? QStringLiteral(" and/or product ") + fProdB->ProdNr() : QString()) +
                QStringLiteral(" has not been signed for CAM.") + kCRLF +
                QStringLiteral("It is not ready for download to the manufacturer."),
            MsgKind::Error);
    return false;
  }
  if (HasMessages(0)) {
    ShowMsg(QStringLiteral("There are errors on product ") + nr + QStringLiteral(".") + kCRLF +
                QStringLiteral("It is not ready for download to the manufacturer.") + kCRLF + kCRLF + MessagesOfKind(0),
            MsgKind::Error);
    return false;
  }
  // Comments join the question about warnings, so the user answers once. Errors are ruled out by
  // now, so MessagesOfKind(1) removes none from the log.
  if (HasMessages(1))
    return AskYesNo(QStringLiteral("There are warnings on product ") + nr + QStringLiteral(".") + kCRLF +
                    QStringLiteral("Do you accept the warnings, and release the product for manufacture?") + kCRLF +
                    kCRLF + MessagesOfKind(1) + (comments.isEmpty() ? QString() : kCRLF + kCRLF + comments));
  if (!comments.isEmpty())
    return AskYesNo(QStringLiteral("There are comments on product ") + nr + QStringLiteral(".") + kCRLF +
                    QStringLiteral("Do you accept the comments, and release the product for manufacture?") + kCRLF +
                    kCRLF + comments);
  // With no errors, warnings or comments the release goes through without a question.
  return true;
}
