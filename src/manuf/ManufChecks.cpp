// The check driver of TManuf, the checks made while loading, the checks by product kind and the
// summary of check-only runs.
//
// The log lines here are read by people and parsed by no program: their plain misspellings
// are corrected ("pedestals", "frame", "minimize", "BV-number").
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "manuf/Manuf.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/TextLines.h"
#include "platform/UserFormat.h"

#include <QBuffer>
#include <QLocale>
#include <QRegularExpression>

namespace {
const QString kCRLF = QStringLiteral("\r\n");

// The three helpers ignore letter case, so that log prefixes, tags, file names and typed comments
// match however they were written.
bool startsI(const QString& s, const QString& p) { return s.startsWith(p, Qt::CaseInsensitive); }
bool endsI(const QString& s, const QString& p) { return s.endsWith(p, Qt::CaseInsensitive); }
bool containsI(const QString& s, const QString& p) { return s.contains(p, Qt::CaseInsensitive); }
}  // namespace

// Runs the checks of one product kind, then those common to all kinds. The checks report by adding
// lines to fMsgs, and the text in front of each line ("Error: ", "Warning: ", "Info: ", "Comment:
// ") or the tag at its end decides what becomes of it later. SummarizeChecks has to stay last,
// because it reads the whole log and puts a shorter one in its place.
void TManuf::RunChecks() {
  Tray(QStringLiteral("yellow: Checking files..."));
  // The bare board is asked first. An assembly whose PCB is a product of its own therefore gets
  // the full board checks on that PCB, while the other kinds are looked up on fProd. At most one
  // of the branches runs.
  if (fProdB && fProdB->IsBoard()) {
    CheckHoles();
    CheckContour();
    CheckBoardLayers();
  } else if (fProd && fProd->IsStencil()) {
    if (fTarget == mtUpload)
      fMsgs << QStringLiteral("Warning: Upload of stencil files is NOT recommended; especially if there are fiducials!");
    CheckStencil();
  } else if (fProd && fProd->IsDepanel()) {
    CheckDepanel();
  } else if (fProd && fProd->IsTestFixture()) {
    CheckTestFixture();
  } else if (fProd && fProd->IsPallet()) {
    NamePalletLayers();
  }
  // Component layers are enough to bring up the assembly lines, even when the order type is
  // neither 4 nor 5. Without layers only the order type decides.
  const bool components = fLayers && (fLayers->GetFirstItemWithLayerID(4240) || fLayers->GetFirstItemWithLayerID(4241));
  if (fOrderType == 4 || fOrderType == 5 || components) {
    // The closing @ASSY is read by SummarizeChecks, which counts these lines and replaces them
    // with a single hint. A line without the tag would be treated as ordinary info.
    fMsgs << QStringLiteral("Info: Product with assembly/component info. Please check warnings in Check List: @ASSY")
          << QStringLiteral("Info:    Ask customer if Equal or better for cap, res (and perhaps some connectors) is "
                            "acceptable. @ASSY")
          << QStringLiteral("Info:    Make sure you have assy drawing that is sent to the supplier. @ASSY")
          << QStringLiteral("Info:    Check for presence of \"BOM-Original\" and \"PnP-Original\" and "
                            "\"[BV]-ASSY-Drawing\". @ASSY");
  }
  if (fProd && fProd->IsAssy()) {
    // A quotation needs less than an order: status 60 passes for an RFQ but gives an error for
    // manufacture.
    const int32_t need = fIsRFQ ? 50 : 70;
    if (fProd->AssyStatus() < need)
      fMsgs << QStringLiteral("Error: PCBA product modification status is ") + fProd->AssyStatusDescr() +
                   QStringLiteral(", which is not sufficient for ") +
                   (fIsRFQ ? QStringLiteral("RFQ") : QStringLiteral("manufacture")) + QStringLiteral(".");
  }
  // Applies only when the assembly and its PCB are two products: what is stored with the PCB then
  // does not go out with the assembly, and the user should hear of it.
  if (fIsCheck && fProd && fProdB != fProd.get()) {
    if (!fProdB->CmtASSY().isEmpty())
      fMsgs << QStringLiteral("Warning: The PCB product has @ASSY comments which will NOT be included in the PCBA "
                              "specifications.");
    // Looks for assembly files named in the PCB's popup comment. A line must start with the PCB's
    // number and a hyphen and contain one of the four words: for number 12345, "12345-BOM.xls"
    // gives a warning and "12345-notes.txt" does not.
    for (const QString& line : textLines(fProdB->CmtPopup()))
      if (startsI(line, fProdB->ProdNumeric() + QStringLiteral("-")) &&
          (containsI(line, QStringLiteral("ASSY")) || containsI(line, QStringLiteral("BOM")) ||
           containsI(line, QStringLiteral("PNP")) || containsI(line, QStringLiteral("PICK"))))
        fMsgs << QStringLiteral("Warning: File name ") + line + QStringLiteral(" in PCB product ") + fProdB->ProdNr() +
                     QStringLiteral(" will NOT be included in the PCBA product download.");
  }
  if (fIsCAM) CheckFilesAndComments();
  CheckReleaseState();
  if (fTarget == mtNone) SummarizeChecks();
}

// Logs a comment as one heading line and one "Comment content: " line for each line of text; an
// empty comment adds nothing, not even the heading. The title is built into a sentence, so one
// that ends in NOT reads "PRODUCT comment, NOT added to specification.txt:". SummarizeChecks
// recognises both prefixes, so they must be changed in both places together.
void TManuf::AddCommentLines(const QString& cmt, const QString& title) {
  if (cmt.isEmpty()) return;
  fMsgs << QStringLiteral("Comment: ") + title + QStringLiteral(" added to specification.txt:");
  for (const QString& line : textLines(cmt)) fMsgs << QStringLiteral("Comment content: ") + line;
}

// For CAM runs: points out stored files that nobody may have looked at, then copies the comments
// of the product, its owner, the last shipment and the last order into the log, so that the CAM
// operator reads them in one place.
void TManuf::CheckFilesAndComments() {
  if (!fProd || !fProdB) return;
  static const QStringList kOwn = {
      QStringLiteral("StackupDrawing.pdf"), QStringLiteral("PanelDrawing.pdf"),
      QStringLiteral("BoardSpecs.txt"), QStringLiteral("PanelReport.txt"),
      QStringLiteral("fresedim.txt"), QStringLiteral("StencilSpecs.txt"),
      // the product file's own board, which every product archive holds,
      // and its list of documents, which every product with documents holds
      QStringLiteral("board.qel"), QStringLiteral("files.txt")};
  for (const QString& name : textLines(productFileList(*fProd))) {
    if (name.isEmpty()) continue;
    // Names that need no attention: those starting with "OK-" or with the bare board's number, the
    // system's own files, and names ending in PublishInfo.txt. Only the beginning of the name
    // counts for the number, so anything may follow it.
    if (startsI(name, QStringLiteral("OK-")) || startsI(name, fProdB->ProdNumeric()) ||
        kOwn.contains(name, Qt::CaseInsensitive) || endsI(name, QStringLiteral("PublishInfo.txt")))
      continue;
    // A Gerber file without the expected number may belong to another product, whereas other files
    // may hold requirements; the two cases get different warnings.
    if (endsI(name, QStringLiteral(".gbr")) || endsI(name, QStringLiteral(".gbi")))
      fMsgs << QStringLiteral("Warning: File name ") + name + QStringLiteral(" does not seem to belong to product ") +
                   fProd->ProdNr() + QStringLiteral(". Please check.");
    else
      fMsgs << QStringLiteral("Warning: The file ") + name +
                   QStringLiteral(" might contain important specifications. Please check.");
  }
  // Words that show that an order comment really holds a specification. They are searched only in
  // lines with "@OC:", so "@OC: IPC=3" is reported and "@OC: call first" is not.
  static const char* const kSpecWords[] = {"IPC=", "IMPCTL", "KAPTON", "PLATEDSLOTS", "VIAPROT="};
  for (const QString& line : textLines(fProdB->CmtPopup())) {
    if (!containsI(line, QStringLiteral("@OC:"))) continue;
    bool spec = false;
    // The hits are joined with "or", so a line with several of the words is still reported once.
    for (const char* w : kSpecWords) spec = spec || containsI(line, QLatin1String(w));
    if (spec)
      fMsgs << QStringLiteral("Warning: the following @OC-comment should be deleted and added to product/order "
                              "specifications: ") +
                   line;
  }
  // The titles tell the reader which texts are announced as part of specification.txt: the first
  // two are, the others carry NOT. The shipping and order comments are taken from fProd, the
  // product that is ordered, and the rest from the bare board.
  AddCommentLines(fProdB->CmtMANU(), QStringLiteral("Comment"));
  AddCommentLines(fProdB->CmtASSY(), QStringLiteral("Assy comment"));
  AddCommentLines(TManufProduct::StripCmt(fProdB->CmtPopup()), QStringLiteral("PRODUCT comment, NOT"));
  AddCommentLines(fProdB->CmtOC(), QStringLiteral("OC comments NOT"));
  AddCommentLines(TManufProduct::StripCmt(fProdB->fOwnerCmt),
                  QStringLiteral("CUSTOMER (") + fProdB->OwnerName() + QStringLiteral(") comment, NOT"));
  AddCommentLines(TManufProduct::StripCmt(fProd->fShipCmt),
                  QStringLiteral("LAST SHIP TO CUSTOMER (") + fProd->fShipName + QStringLiteral(") comment, NOT"));
  AddCommentLines(fProd->fOrderCmt, QStringLiteral("LAST ORDER comment, NOT"));
  // This owner's standing instructions are logged for packages and uploads, but not in a
  // check-only run.
  if (fProdB->OwnerID() == ManufCompany::kOutlineRules && fTarget != mtNone)
    fMsgs << manufConfig().Company2378Lines;
}

// Reports products that are on hold, in a wastebasket or not signed for CAM. The same finding is
// an error or a warning depending on the run: uploads, quotations and CAM work may go on with such
// a product, so they get a warning; otherwise it is an error, which ConfirmRelease does not
// accept.
void TManuf::CheckReleaseState() {
  if (!fProd || !fProdB) return;
  QString subject = (fTarget == mtUpload || fIsRFQ || fIsCAM) ? QStringLiteral("Warning: ") : QStringLiteral("Error: ");
  subject += QStringLiteral("This product ");
  // With two products the line names the PCB as well, since either of them may be the cause:
  // "Error: This product (or PCB 12345) has been locked".
  if (fProdB != fProd.get()) subject += QStringLiteral("(or PCB ") + fProdB->ProdNr() + QStringLiteral(") ");
  if (fProd->OnHold() || fProdB->OnHold())
    fMsgs << subject + QStringLiteral("has been locked (i.e. put ON HOLD in Tarnis Quorvane). Please re-check if this "
                                      "product is correct!");
  if (fProd->fWaste || fProdB->fWaste)
    fMsgs << subject + QStringLiteral("is in a Tarnis Quorvane WASTEBASKET (i.e. it should not be ordered). Please "
                                      "re-check if this product is correct!");
  // Only the bare board's signature is asked for here. Check-only and manufacturing runs are told
  // that the product is not ready, an upload is asked to sign it, and the remaining targets get no
  // line.
  if (!fProdB->HasCAM()) {
    if (fTarget == mtNone || fTarget == mtManuf)
      fMsgs << subject + QStringLiteral("has not been signed for CAM. ") +
                   QStringLiteral("It is not ready for production (price MIGHT be okay).");
    else if (fTarget == mtUpload)
      fMsgs << subject + QStringLiteral("has not been signed for CAM. ") +
                   QStringLiteral("Please do so (if CAM is completed).");
  }
}

// Shortens the log of a check-only run. Tagged lines are removed and counted by tag, the untagged
// ones are filtered by prefix, and one line per group of tags is put on top. Other targets keep
// their full log.
void TManuf::SummarizeChecks() {
  if (fTarget != mtNone) return;
  // The position in this list is the index into count below, and the summary lines further down
  // use the same fixed numbers (0 for @ASSY up to 6 for @3T). A new tag needs a larger count array
  // as well, and goes at the end so that the others keep their numbers. "@BvC" and "@Bv" do not
  // clash, because the comparison is made at the end of the line.
  static const QStringList kTags = {QStringLiteral("@ASSY"), QStringLiteral("@BvC"), QStringLiteral("@Bv"),
                                    QStringLiteral("@HO"),   QStringLiteral("@SH"),  QStringLiteral("@SP"),
                                    QStringLiteral("@3T")};
  int count[7] = {};
  int solderMask = 0;
  QStringList result;
  // Matches the solder-mask tags with a side letter, such as "@SHT" or "@SPB". The plain "@SH" and
  // "@SP" are caught by kTags.
  static const QRegularExpression kMaskTag(QStringLiteral("@S[HP][TB]$"), QRegularExpression::CaseInsensitiveOption);
  // Each line is copied, because the comment lines are changed before they are kept.
  for (QString line : fMsgs) {
    bool tagged = false;
    for (int i = 0; i < kTags.size(); ++i)
      if (endsI(line, kTags[i])) {
        ++count[i];
        tagged = true;
      }
    // The solder-mask check ends its lines with the tag and a side letter; they are counted
    // here, so the summary's solder-mask line can say how many there are.
    if (!tagged && kMaskTag.match(line).hasMatch()) {
      ++solderMask;
      tagged = true;
    }
    if (tagged) continue;
    // Info lines and comment headings are kept only for CAM; warnings, errors and comment texts
    // are kept in any check-only run. A line with none of these prefixes is dropped.
    if (fIsCAM && (line.startsWith(QStringLiteral("Info: "), Qt::CaseInsensitive) ||
                   line.startsWith(QStringLiteral("Comment:"), Qt::CaseInsensitive)))
      result << line;
    else if (startsI(line, QStringLiteral("Warning: ")) || startsI(line, QStringLiteral("Error: ")))
      result << line;
    else if (startsI(line, QStringLiteral("Comment content:"))) {
      // The prefix gives way to blanks, so that the text stands indented below its heading.
      line.replace(QStringLiteral("Comment content:"), QStringLiteral("   "), Qt::CaseInsensitive);
      result << line;
    }
  }
  Tray(QStringLiteral("red flash"));
  auto tagWarning = [](int n, const char* what) {
    return QStringLiteral("Warning: ") + QString::number(n) + QStringLiteral(" ") + QLatin1String(what) +
           QStringLiteral(". See Check list for details.");
  };
  // Each line is put in front of the ones before it, so the finished log shows them in reverse:
  // the assembly hint first, then 3Tech, solder mask, overlapping holes, text over masks and text
  // across the contour, followed by the untagged lines.
  if (count[1] > 0) result.prepend(tagWarning(count[1], "locations where bv-text cross contour found"));
  if (count[2] > 0) result.prepend(tagWarning(count[2], "locations where bv-text and objects in masks overlap found"));
  if (count[3] > 0) result.prepend(tagWarning(count[3], "locations where holes overlap found"));
  // Adds the plain tags to those with a side letter: two lines ending in "@SHT" and one in "@SP"
  // give "3 possible SM opening found".
  solderMask += count[4] + count[5];
  if (solderMask > 0)
    result.prepend(QStringLiteral("Warning: ") + QString::number(solderMask) +
                   QStringLiteral(" possible SM opening found. See Check list for details."));
  if (count[6] > 0)
    result.prepend(QStringLiteral("Info: If produced at 3Tech, see check list for details of comments that would "
                                  "minimize EQ."));
  if (count[0] > 0)
    result.prepend(QStringLiteral("Info: If product for assembly, see check list for details for assembly check list."));
  // The tagged detail lines are gone from fMsgs after this; whoever needs them must take them
  // before the summary.
  fMsgs = result;
}

// Goes through a product's file names, one per line, logs those that must not be there and shows a
// message left for CAM. The result tells only whether a bare board has a fresedim.txt in the list;
// errors are found in fMsgs, not in the result.
bool TManuf::CheckProductFiles(const QString& fileList) {
  bool hasDims = false;
  bool message = false;
  for (const QString& name : textLines(fileList)) {
    if (name.isEmpty()) continue;
    // The two text files are compared by their full name, the Gerber files by their ending, so
    // "12345-zz.gbr" is refused whatever number it carries.
    if (name.compare(QStringLiteral("specifications.txt"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("description.txt"), Qt::CaseInsensitive) == 0 ||
        endsI(name, QStringLiteral("-zz.gbr")) || endsI(name, QStringLiteral("-dt1.gbr")) ||
        endsI(name, QStringLiteral("-db1.gbr"))) {
      fMsgs << QStringLiteral("Error: Product contains illegal file: ") + name;
      continue;
    }
    // Only noted here; the content is fetched once after the loop.
    if (fIsCAM && name.compare(QStringLiteral("messagetocam.txt"), Qt::CaseInsensitive) == 0) message = true;
    if (fProdB && fProdB->IsBoard() && name.compare(QStringLiteral("fresedim.txt"), Qt::CaseInsensitive) == 0)
      hasDims = true;
  }
  if (message && fProdB) {
    // The content may be missing or empty although the name was listed; then not even the heading
    // is logged.
    if (auto content = productContent(*fProdB, QStringLiteral("MessageToCAM.txt")); content && content->size() > 0) {
      fMsgs << QStringLiteral("Warning: MessageToCam.txt found in package with the following message: ");
      // Read as Latin-1, where each byte is a character, so no byte can make the decoding fail.
      for (const QString& l : textLines(QString::fromLatin1(content->data())))
        fMsgs << QStringLiteral("         ") + l;
    }
  }
  return hasDims;
}

// Checks the lines of fresedim.txt held in fDims, each "D-code=diameter in mm" with the code
// written without its D, such as "65=1.2". Wrong codes and unreadable diameters are errors in
// every run; a missing file and unusual sizes are warnings for CAM only. A bad line does not stop
// the check of the next ones.
void TManuf::CheckFresedim() {
  if (fDims.join(QString()).trimmed().isEmpty()) {
    if (fIsCAM) fMsgs << QStringLiteral("Warning: fresedim.txt is missing or empty");
    return;
  }
  // The file is written with a decimal point, so it is read with the C locale and not with the
  // user's settings. The limits in the warning are shown in the user's format.
  const QLocale invariant = QLocale::c();
  for (const QString& line : fDims) {
    if (line.trimmed().isEmpty()) continue;
    // A line without "=" is taken as a code with an empty diameter: "65" alone passes the code
    // test and is then reported for its diameter.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? line : line.left(eq);
    const QString value = eq < 0 ? QString() : line.mid(eq + 1);
    bool ok = false;
    const int dcode = name.toInt(&ok);
    // Only 60 to 94 are accepted. "D65=1.0" fails as well, because the name must be a plain
    // number.
    if (!ok || dcode < 60 || dcode > 94) {
      fMsgs << QStringLiteral("Error: Invalid D-Code in fresedim.txt: ") + line;
      continue;
    }
    const float dia = invariant.toFloat(value.trimmed(), &ok);
    if (!ok) {
      fMsgs << QStringLiteral("Error: Invalid Diameter in fresedim.txt: ") + line;
      continue;
    }
    if (!fIsCAM) continue;
    const float lo = fProdB && fProdB->IsFlex() ? 0.1f : 0.4f;
    // Codes up to 69 may be as large as 10 mm, the higher ones 3 mm: "65=3.5" passes and "72=3.5"
    // is reported. The smallest size is 0.4 mm, or 0.1 mm on a flexible board. The limits
    // themselves are allowed.
    const float hi = dcode <= 69 ? 10.0f : 3.0f;
    if (dia < lo || dia > hi)
      fMsgs << QStringLiteral("Warning: Out of range (") + FormatFloat(QStringLiteral("0.0"), lo, userFormat()) +
                   QStringLiteral(" to ") + FormatFloat(QStringLiteral("0.0"), hi, userFormat()) +
                   QStringLiteral(") diameter in fresedim.txt: ") + line;
  }
}

// Turns the reader's message about undefined D-codes into one error line per code found in it. A
// message without the expected phrase is logged whole, so that nothing the reader said is lost.
void TManuf::ReportUndefinedDCodes(const QString& msg) {
  if (!containsI(msg, QStringLiteral("Undefined D-code encountered"))) {
    fMsgs << QStringLiteral("Error: Unknown D-code error encountered: ") + msg;
    return;
  }
  // The first of the patterns in this order that occurs from the scan position is taken, not the
  // nearest one: the log keeps the order the reader's message implies.
  static const QStringList kPatterns = {QStringLiteral("D6"), QStringLiteral("D7"), QStringLiteral("D8"),
                                        QStringLiteral("D9")};
  qsizetype pos = 0;
  while (pos < msg.size()) {
    qsizetype found = -1;
    for (const QString& p : kPatterns)
      if ((found = msg.indexOf(p, pos)) >= 0) break;
    if (found < 0) break;
    // Stands just behind the "D": the two digits are read from here, and the next search starts
    // here, so the loop moves forward with every hit and must end.
    pos = found + 1;
    const QString two = msg.mid(pos, 2);
    bool ok = false;
    two.toInt(&ok);
    // Demands two real digits, so a "D6" followed by a blank or by the end of the message gives no
    // line.
    if (ok && two.size() == 2 && two[0].isDigit() && two[1].isDigit())
      fMsgs << QStringLiteral("Error: D") + two + QStringLiteral(" is not correctly defined or is missing from fresedim.txt.");
  }
}

// Logs any other reader message as an error, with the full text. The two cases differ only in
// wording; both count as errors for the release.
void TManuf::ReportReaderError(const QString& msg) {
  if (containsI(msg, QStringLiteral("Extended Gerber mass parameter ignored")))
    fMsgs << QStringLiteral("Error: Unsupported Gerber command encountered: ") + msg;
  else
    fMsgs << QStringLiteral("Error: Unknown exception encountered: ") + msg;
}

// Layers of stencils and fixtures: outlines that must not be delivered go, the board outline
// gets its export name, temporary layers get internal IDs. Layer IDs in keep stay as they are.
void TManuf::PrepareLayers(const std::vector<int32_t>& keep) {
  if (!fLayers || !fProd) return;
  // Runs backwards, because deleting a layer moves the later ones down and a forward loop would
  // skip the next one.
  for (qsizetype i = fLayers->Count() - 1; i >= 0; --i) {
    TQelLayerItem* l = fLayers->GetItem(i);
    const int32_t id = l->LayerID();
    // A kept ID is passed over before any of the rules below, so it is neither deleted nor
    // renamed.
    if (std::find(keep.begin(), keep.end(), id) != keep.end()) continue;
    if (id == 256 || id == 264)
      fLayers->Delete(i);
    else if (id == 260)
      l->SetName(fProd->ProdNumeric() + QStringLiteral("---.gbr"));
    else if (id < 0)
      AssignInternalLayerID(*l);
  }
}

// Gives a temporary layer, one with a negative ID, the first free ID from 2048 to 2069: with 2048
// and 2049 in use it becomes 2050. Layers with a regular ID are left alone, and if all 22 are
// taken the layer keeps its negative ID.
void TManuf::AssignInternalLayerID(TQelLayerItem& layer) {
  if (layer.LayerID() >= 0 || !fLayers) return;
  for (int32_t id = 2048; id <= 2069; ++id)
    if (fLayers->GetIndexOfFirstItemWithLayerID(id) < 0) {
      layer.FLayerID.SetID(id);
      return;
    }
}

// Notes for ordering a stencil, a search for pads that may be fiducials, and then the work on the
// layers: they are prepared for every target except a check-only run, and the supplier's text
// layers are added only for manufacture.
void TManuf::CheckStencil() {
  const QString thick = QString::number(fProd->StencilThickness());
  QString rest = fProd->StyleName();
  // What is left of the style name without the thickness marks a special stencil: with thickness
  // 120, the style "120" leaves nothing and gives no line, while "Step 120" is reported.
  rest.remove(thick, Qt::CaseInsensitive);
  if (!rest.isEmpty())
    fMsgs << QStringLiteral("Info: This stencil is a ") + rest + QStringLiteral(". Should perhaps be ordered from special supplier.");
  if (fProd->ProtectFrame())
    fMsgs << QStringLiteral("Info: This stencil requires a PROTECT FRAME. Confirm the type of frame protection and "
                            "notify the supplier.");
  for (const auto& [id, side] : {std::pair<int32_t, const char*>{775, "Top"}, {1031, "Bottom"}}) {
    // The layer is looked up only for CAM; in other runs l stays null and the side is skipped.
    TQelLayerItem* l = fIsCAM && fLayers ? fLayers->GetFirstItemWithLayerID(id) : nullptr;
    if (!l) continue;
    // One round pad is enough for the warning, so both loops stop at the first.
    bool round = false;
    for (qsizetype si = 0; si < l->FSets.Count() && !round; ++si)
      for (qsizetype fi = 0; fi < l->FSets.GetItem(si)->FFeatures.Count() && !round; ++fi) {
        const TQelFeature* f = l->FSets.GetItem(si)->FFeatures.GetItem(fi);
        const auto* shape = dynamic_cast<const TQelShPrimitive*>(f->Shape());
        // Widths are in nm: a round pad from 8 to 16 mm counts, both ends included. Features that
        // are no pads, and pads whose shape is not a primitive, fail the casts and are passed
        // over.
        round = dynamic_cast<const TQelFePadItem*>(f) && shape && shape->ShapeStyle() == ShsRound &&
                shape->Width() >= 8000000 && shape->Width() <= 16000000;
      }
    if (round)
      fMsgs << QStringLiteral("Warning: ") + QLatin1String(side) +
                   QStringLiteral(" stencil layer has round pad(s) - Could be fiducials.");
  }
  if (fTarget != mtNone) PrepareLayers({});
  if (fTarget != mtManuf || !fLayers) return;
  // The supplier's notes for the frame and the fiducial sides, as text layers of their own. A
  // template that cannot be added adds neither layer nor line.
  const auto addNote = [&](bool wanted, int32_t id, const QString& templateName,
                           const QString& suffix, const QString& line) {
    // A layer that already has this ID is not added a second time.
    if (!wanted || fLayers->GetFirstItemWithLayerID(id)) return;
    TQelLayerItem* l = AddTemplateLayer(templateName, fProd->ProdNumeric() + suffix, false);
    if (!l) return;
    // The layer gets its fixed ID only after it was added. The test above relies on it to find the
    // layer again.
    l->FLayerID.SetID(id);
    fMsgs << line;
  };
  addNote(fProd->ProtectFrame(), 299, QStringLiteral("ProtectFrameCNUK.gbr"),
          QStringLiteral("-prot.gbr"), QStringLiteral("Info: Added frame protection text layer"));
  addNote(fProd->FidSide(), 300, QStringLiteral("FiducialsOnBothSidesCNUK.gbr"),
          QStringLiteral("-fids.gbr"), QStringLiteral("Info: Added fiducial side text layer"));
}

// For CAM, logs the reminders for the fixture's construction and the text to engrave on it, which
// needs the product the fixture is made for. The layers are then prepared for every target except
// a check-only run.
void TManuf::CheckDepanel() {
  if (fIsCAM) {
    // Several products may be listed with commas; the first one counts: "12345, 12346" gives
    // "12345".
    const QString based = fProd->BasedOn().section(QLatin1Char(','), 0, 0).trimmed();
    const int32_t id = dmBrowserZIV().GetProductId(based);
    // An unknown base product ends the whole run with an exception, as the text below cannot be
    // made without it. The checks that follow in RunChecks are then not made.
    if (id < 1) throw Exception(ManufInvalidProduct(based));
    TManufProduct basedOn(id);
    fMsgs << QStringLiteral("Info: Check that there is enough space for components on the board to bottom of the "
                            "fixture (Component height).")
          << QStringLiteral("Info: Check that there is enough space for components on the board pedestals and vacuum cups.")
          << QStringLiteral("Info: Check that all small parts of the panel frame that could be routed away is hold in "
                            "place by a suction cup.")
          << QStringLiteral("Info: Add screwdriver flip for PCB and fixture. ")
          << QStringLiteral("Info: Add chamfer to screw holes. ");
    const QDate today = currentDateTime().date();
    // The text ends with week and year, the week with two digits: a day in the middle of January
    // 2025 gives "03/25". The article number is left out, with its "Art:", when there is none.
    fMsgs << QStringLiteral("Warning: Add the following text to the Depanel fixture in Solidworks: BV:") + basedOn.ProdNr() +
                 QStringLiteral(". ") + fProd->Name() +
                 (basedOn.Article().isEmpty() ? QString() : QStringLiteral(" Art: ") + basedOn.Article()) +
                 QStringLiteral(" ") + fProd->OwnerName() + QStringLiteral(" ") +
                 QStringLiteral("%1").arg(today.weekNumber(), 2, 10, QLatin1Char('0')) + QStringLiteral("/") +
                 today.toString(QStringLiteral("yy"));
  }
  if (fTarget != mtNone) PrepareLayers({4136, 4137});
}

// Works in a fixed order: reminders for CAM, template layers, preparation of all layers,
// receptacle checks, and last the text layer with the names.
void TManuf::CheckTestFixture() {
  // A 3D printed fixture is made by hand from the drawing program, so a CAM run ends here and
  // leaves its layers untouched.
  if (fIsCAM && fProd->StyleID() == 5000) {
    fMsgs << QStringLiteral("Warning: 3D printed test jig. Must be prepared by ") + manufConfig().JigEngineer +
                 QStringLiteral(" in Solidworks.")
          << QStringLiteral("Warning: Add list of things to remember.");
    return;
  }
  if (fIsCAM) {
    fMsgs << QStringLiteral("Info: Check that the board is not too big to be placed in the test jig if the board "
                            "exceeds the bottom test fixture size.");
    if (fProd->Coated())
      fMsgs << QStringLiteral("Info: Check that there are no press/test pins close to the piston center - min 25 mm radius.")
            << QStringLiteral("Info: Reduce the size of the top plate to follow the bottom most press pin. See 211047ft "
                              "as example.");
    else
      fMsgs << QStringLiteral("Info: Check that the test alignment holes have the same size. Otherwise, the board will "
                              "not be level.");
  }
  // Material and thickness layers go only into a manufacturing package, not into a quotation. They
  // are added before PrepareLayers so that it goes over them too.
  if (!fIsRFQ && fProd->StyleID() < 5000 && fTarget == mtManuf) AddTestFixtureTemplates();
  // The layers are prepared for every target, a check-only run included.
  PrepareLayers({4178, 4179});
  // The receptacle layers: "NP" is no name a receptacle keeps; small and mixed receptacles
  // need the press pins checked.
  for (qsizetype i = fLayers ? fLayers->Count() - 1 : -1; i >= 0; --i) {
    TQelLayerItem* l = fLayers->GetItem(i);
    if (l->LayerID() != 4178 && l->LayerID() != 4179) continue;
    bool small = false;
    QStringList diameters;
    for (qsizetype k = 0; k < l->FShapes.Count(); ++k) {
      auto* tool = dynamic_cast<TQelShDrillTool*>(l->FShapes.GetItem(k));
      // Shapes that are no drill tools do not describe a receptacle and are skipped.
      if (!tool) continue;
      if (tool->Name().compare(QStringLiteral("NP"), Qt::CaseInsensitive) == 0) tool->SetName(QString());
      // Widths are in nm: below 1.31 mm the receptacle counts as small, and those below 4 mm are
      // collected for the list of diameters. Larger holes are in neither.
      if (tool->Width() < 1310000) small = true;
      if (tool->Width() < 4000000) diameters << FormatFloat(QStringLiteral("0.0#"), tool->Width() / 1e6, userFormat());
    }
    // Clearing the "NP" names above is done in every run; only the warnings are kept for CAM.
    if (!fIsCAM) continue;
    if (small)
      fMsgs << QStringLiteral("Warning: There are R75 or smaller receptacles. Please check that test pin heights are "
                              "appropriate for the press pins.");
    if (diameters.size() >= 2)
      fMsgs << QStringLiteral("Warning: There are multiple receptacle diameters: ") + diameters.join(QStringLiteral(", "));
  }
  // The text layer is made only for a package with a loaded board, and not if a layer 4180 exists,
  // so a second pass does not add the names twice.
  if (fTarget == mtNone || !fBoard || !fBoard->Step() || !fLayers || fLayers->GetFirstItemWithLayerID(4180)) return;
  // Used when there is no layer 4177: 25 mm left of and 15 mm below the zero point.
  TQelPoint origin{-25000000, -15000000};
  if (TQelLayerItem* contour = fLayers->GetFirstItemWithLayerID(4177)) {
    const TQelBox box = contour->CalculateBoundingBox(false);
    // With a contour the text starts inside its lower left corner, 1.5 mm in and 1 mm up: a corner
    // at (10, 0) mm puts it at (11.5, 1) mm.
    origin = TQelPoint{box.W + 1500000, box.S + 1000000};
  }
  auto legend = std::make_unique<TQelLayerItem>(4180);
  // The name is needed before the layer is handed over below, since legend is null after
  // std::move.
  const QString name = fProd->ProdNumeric() + legend->FLayerID.FileSuffix(false);
  // A 4 mm cell: a cell of 4 µm would make the names invisible on the fixture. The lines stand a
  // quarter cell apart, so that the three names can be read one above the other.
  const int32_t cell = 4000000;
  // 4 mm plus 1 mm, so the owner stands at the origin, the product name 5 mm above it and the base
  // product 10 mm above it.
  const int32_t step = cell + cell / 4;
  legend->PlaceText(origin, fProd->OwnerName(), cell, 0, false, false, QStringLiteral("N"));
  legend->PlaceText(TQelPoint{origin.X, origin.Y + step}, fProd->Name(), cell, 0, false, false,
                    QStringLiteral("N"));
  legend->PlaceText(TQelPoint{origin.X, origin.Y + 2 * step}, fProd->BasedOn(), cell, 0, false,
                    false, QStringLiteral("N"));
  // The step owns the layer from here on.
  fBoard->Step()->AddLayerItem(std::move(legend), name);
  fMsgs << QStringLiteral("Info: Added text layer (-tfn.gbr) with BV-number, customer and board names. Move to correct "
                          "position in CAM.");
}

// The fixture's material, its thickness with the reduction written on it, and the cover of its
// edge connector, as layers for the manufacturer.
void TManuf::AddTestFixtureTemplates() {
  const QString number = fProd->ProdNumeric();
  const QString style = fProd->StyleName();
  // The coating decides only when the style name says nothing of the material; the tests below
  // replace this choice.
  QString material = fProd->Coated() ? QStringLiteral("FixMat-Plexiglass.gbr")
                                     : QStringLiteral("FixMat-Bakelite-Brown.gbr");
  // "anti sta" takes "anti static" and "anti stat." alike (written in two pieces: it is a
  // pattern, not a text the user reads).
  static const QString antiStatic = QStringLiteral("anti") + QStringLiteral(" sta");
  // Tested before plexiglass, so a style that names both becomes bakelite. "Anti static black"
  // takes the black template, "Anti stat." the brown one, and "Bakelite" stays bakelite even on a
  // coated fixture.
  if (containsI(style, QStringLiteral("bakelite")) || containsI(style, antiStatic))
    material = containsI(style, QStringLiteral("black"))
                   ? QStringLiteral("FixMat-Bakelite-Black.gbr")
                   : QStringLiteral("FixMat-Bakelite-Brown.gbr");
  else if (containsI(style, QStringLiteral("plexiglass")) ||
           containsI(style, QStringLiteral("transparent")))
    material = QStringLiteral("FixMat-Plexiglass.gbr");
  AddTemplateLayer(material, number + QStringLiteral("-ftm.gbr"), false);
  // Null when the template cannot be had; the thickness is then not written, as there is no layer
  // to carry it.
  if (TQelLayerItem* thickness = AddTemplateLayer(QStringLiteral("FixMatThi.gbr"),
                                                  number + QStringLiteral("-fth.gbr"), false)) {
    // The number written is the reduction divided by 1000 and rounded: 1500000 becomes "1500".
    thickness->PlaceText(TQelPoint{100000000, 10000},
                         QString::number(Round(fProd->Reduction() / 1000.0)), 26224500, 0, false,
                         true, QString());
  }
  if (fProd->EdgeConn())
    AddTemplateLayer(QStringLiteral("FixProtectiveCover.gbr"), number + QStringLiteral("-ftp.gbr"),
                     false);
}

// Gives nameless pallet layers the file name they are exported under, made of the product number
// and the suffix that belongs to the layer's ID. Names already set are kept, and a check-only run
// changes nothing.
void TManuf::NamePalletLayers() {
  if (fTarget == mtNone || !fLayers) return;
  for (qsizetype i = 0; i < fLayers->Count(); ++i) {
    TQelLayerItem* l = fLayers->GetItem(i);
    if (l->Name().isEmpty()) l->SetName(fProd->ProdNumeric() + l->FLayerID.FileSuffix(false));
  }
}
