// The three package kinds of TManuf, member names and descriptions, the specification text and
// the drawings.
//
// The log lines and member descriptions here are read by people and parsed by no program: their
// plain misspellings are corrected ("position", "information").
#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "drawings/PDFUtils.h"
#include "exchange/GbrJob.h"
#include "manuf/Manuf.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Codec1252.h"
#include "platform/SafeFileName.h"
#include "platform/TextLines.h"
#include "platform/ZipArchive.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kCRLF = QStringLiteral("\r\n");
bool startsI(const QString& s, const QString& p) { return s.startsWith(p, Qt::CaseInsensitive); }
bool endsI(const QString& s, const QString& p) { return s.endsWith(p, Qt::CaseInsensitive); }
bool containsI(const QString& s, const QString& p) {
  return s.contains(p, Qt::CaseInsensitive);
}

// The bytes go in before open() because QBuffer refuses setData on an open buffer. Opened without
// Append, it starts at position 0, so a reader gets the whole content from the first byte.
std::unique_ptr<QBuffer> newBuffer(const QByteArray& bytes = {}) {
  auto b = std::make_unique<QBuffer>();
  b->setData(bytes);
  b->open(QIODevice::ReadWrite);
  return b;
}

// SafeFileName strips one drive prefix; "z:B:x" would keep "B:x". Cleaning until nothing changes
// leaves a plain name (each pass only shortens it).
QString memberName(const QString& name) {
  QString safe = SafeFileName(name);
  for (QString again = SafeFileName(safe); again != safe; again = SafeFileName(safe)) safe = again;
  return safe;
}

// Fills only the fields that the stackup and assembly drawings share. Title, DrawingNr and DocType
// differ per drawing and are set by BuildPackage afterwards.
TTitleRec titleBlock() {
  TTitleRec t;
  t.CreatedBy = GetVersionInfoValue(QStringLiteral("FileDescription"));
  t.Date = currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  t.Sheet = QStringLiteral("1/1");
  return t;
}
}  // namespace

// Ends every line with CRLF, the last one included, whatever line ends the input had, and encodes
// the result as Windows-1252. Sizes measured on the result therefore count two bytes per line end.
QByteArray TManuf::TextBytes(const QString& text) {
  QString out;
  for (const QString& l : textLines(text)) out += l + kCRLF;
  return Codec1252::encode(out);
}

// Writes straight to the archive: blank text or a name that cleans to nothing adds no member, but
// a name already in the archive is not looked for, and no description line is made. A caller that
// wants the member listed in Description.txt must append the line itself, as copyServerFiles does
// for X3.txt.
void TManuf::AddTextMember(const QString& text, const QString& name, ZipArchive& zip) {
  if (text.trimmed().isEmpty()) return;
  const QString safe = memberName(name);
  if (safe.isEmpty()) return;
  const QByteArray bytes = TextBytes(text);
  // The size is that of the encoded text with its line ends: 255 bytes are still stored as they
  // are, 256 go through Add.
  if (bytes.size() < 256)
    zip.AddStored(safe, bytes);
  else
    zip.Add(safe, bytes);
}

// The first member to claim a name keeps it; a later one is dropped silently. The order of calls
// in BuildPackage therefore decides which source wins, for example a generated document over a
// stored server file. The description line is written only together with the member, so the list
// never names a file that this method refused.
void TManuf::addMember(const QString& name, const QString& descr, QStringList& list, ZipArchive& zip,
                       const QByteArray& data) {
  // Names from the server and from customers' layers must not escape the folder on extraction.
  const QString safe = memberName(name);
  // Names are compared without case because "Top.gbr" and "top.gbr" would overwrite each other
  // when extracted on Windows.
  if (safe.isEmpty() || zip.IndexOf(safe, Qt::CaseInsensitive) >= 0) return;
  zip.Add(safe, data);
  list << safe + QLatin1Char('\t') + descr;
}

// Call it last for an archive, just before Commit: lines appended to the list afterwards would not
// reach the text. Sorting by whole line orders the entries by member name, since each line starts
// with the name and a tab.
void TManuf::finishDescription(QStringList& list, ZipArchive& zip) {
  list << QStringLiteral("Description.txt\tThis file");
  std::sort(list.begin(), list.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // The list already holds the line for Description.txt itself, so a size of 1 means that nothing
  // else was described and the text is left out.
  if (list.size() > 1) AddTextMember(list.join(kCRLF), QStringLiteral("Description.txt"), zip);
}

// Works in layers: the first chain guesses from name and extension, then the target blocks replace
// or clear that guess, and the fixture suffixes at the end override everything. The order of the
// blocks matters. An empty result is also a signal: copyServerFiles leaves out a Gerber file
// without a description unless fIsCAM is set.
QString TManuf::DescribeMember(const QString& name, bool useProdB) const {
  const TManufProduct* p = useProdB ? fProdB : fProd.get();
  const QString num = p ? p->ProdNumeric() : QString();
  // The check for an empty number is needed because every name starts with an empty string, which
  // would make every file count as the product's own.
  const bool own = !num.isEmpty() && startsI(name, num);
  QString d;
  auto endsAny = [&](std::initializer_list<const char*> exts) {
    for (const char* e : exts)
      if (endsI(name, QLatin1String(e))) return true;
    return false;
  };
  // Specific names are tested before general extensions. "zaxishandleup.png" would otherwise be
  // described as a plain image, and "12345-stackup.png" would lose its stackup text.
  if (containsI(name, QStringLiteral("zaxishandleup.png")))
    d = QStringLiteral("Test fixture - Image for test jig handle up position (idle)");
  else if (containsI(name, QStringLiteral("zaxishandledown.png")))
    d = QStringLiteral("Test fixture - Image for test jig handle down position (testing)");
  else if (containsI(name, QStringLiteral("wiringlist.txt")))
    d = QStringLiteral("Test fixture - wiring list for connections to pins");
  else if (endsAny({".nc"}))
    d = QStringLiteral("Routing program (in G-Code format) related to the product");
  else if (containsI(name, QStringLiteral("stackup")) && name != QStringLiteral("StackupDrawing.pdf"))
    d = QStringLiteral("Stackup drawing or description");
  else if (endsAny({".png", ".jpg", ".jpeg", ".gif"}))
    d = QStringLiteral("Image related to the product");
  else if (endsAny({".ipc", ".356"}))
    d = QStringLiteral("IPC netlist file used to generate electrical test");
  else if (endsAny({".stl", ".step", ".stp", ".dxf", ".dwg", ".igs"}))
    d = QStringLiteral("3D file or CAD drawing related to the product");
  else if (endsAny({".bin"}))
    d = QStringLiteral("Binary file related to the product");
  else if (own)
    d = QStringLiteral("Additional documentation related to the product");
  // For a file that does not carry the product number the claim is cut off: "Image related to the
  // product" becomes "Image".
  if (!own) d.remove(QStringLiteral(" related to the product"));
  if (fTarget == mtManuf) {
    // Short Gerber names are cleared so that copyServerFiles does not take stored copies of them
    // into the package. With number "12345" the limit is 14 characters: "12345-top.gbr" has 13 and
    // is cleared, while "12345-outline.gbr" has 17 and keeps its description.
    if (own && endsAny({".gbr", ".gbi", ".xnc"}) && name.size() <= num.size() + 9) d.clear();
    if (!own) d.clear();
  } else if (fTarget == mtCAM) {
    // Each branch here assigns, so for CAM the guess made from the extension is replaced by the
    // layer name that TQelLayerID derives from the file name. Names that give no layer end as
    // "Unrecognized file", never as an empty text.
    if (name.compare(QStringLiteral("fresedim.txt"), Qt::CaseInsensitive) == 0)
      d = QStringLiteral("Dimension(s) used for the routing file (diameters in mm)");
    else if (containsI(name, QStringLiteral(".multipanel")))
      d = QStringLiteral("Panelization specification in Genesis script format");
    else if (name.startsWith(QStringLiteral("MessageToCAM")))
      d = QStringLiteral("CAM warnings from Tarnis Import module");
    else
      d = TQelLayerID(name).LayerName();
    if (d == QStringLiteral("Not used") || d.isEmpty()) d = QStringLiteral("Unrecognized file");
  }
  // Must come after the CAM block, which would replace these texts with a layer name or
  // "Unrecognized file".
  if (fTarget == mtCust || fTarget == mtCAM) {
    if (name == QStringLiteral("BoardSpecs.txt"))
      d = QStringLiteral("Product specification in Tarnis product text format");
    else if (name == QStringLiteral("PanelDrawing.pdf"))
      d = QStringLiteral("Tarnis generated panel drawing");
    else if (name == QStringLiteral("PanelReport.txt"))
      d = QStringLiteral("Panelization specification in Tarnis text format");
    else if (name.contains(QStringLiteral("PublishInfo")))
      d = QStringLiteral("Info and settings about the product when it was created");
  }
  // Applies to every target and comes last on purpose: for mtManuf a name such as "12345-ftm.gbr"
  // is short enough to have been cleared above, and the text set here is what lets copyServerFiles
  // still copy it.
  if (endsI(name, QStringLiteral("-ftm.gbr")))
    d = QStringLiteral("Test fixture - material type");
  else if (endsI(name, QStringLiteral("-ftp.gbr")))
    d = QStringLiteral("Test fixture - protective cover");
  else if (endsI(name, QStringLiteral("-fth.gbr")))
    d = QStringLiteral("Test fixture - material thickness");
  else if (endsI(name, QStringLiteral("-info.gbr")))
    d = QStringLiteral("Additional information about the product.");
  return d;
}

// The text taken from the file name is what follows the first dash of the base name, or the whole
// base name without a dash: "12345-gold mask.gbr" gives "gold mask". Fewer than 4 characters are
// thrown away, so "12345-top.gbr" gives nothing. Only IDs 2048 to 2069 use it; the others take the
// file function, or the layer name when there is no function.
QString TManuf::DescribeLayer(const TQelLayerItem& layer) const {
  QString taken = QFileInfo(layer.Name()).completeBaseName();
  if (const qsizetype dash = taken.indexOf(QLatin1Char('-')); dash >= 0) taken = taken.mid(dash + 1);
  if (taken.size() < 4) taken.clear();
  const int32_t id = layer.LayerID();
  // An empty description does not keep the layer out of the package: addMember still lists it,
  // with nothing after the tab.
  if (id == 0 || id == -1) return QString();
  if (id == 256) return QStringLiteral("Tarnis contour");
  if (id == 260 || id == 264) return QStringLiteral("Original file for outline");
  const QString function = layer.FLayerID.FileFunction();
  if (id >= 2048 && id <= 2069) return taken.isEmpty() ? function : taken;
  return function.isEmpty() ? layer.FLayerID.LayerName() : function;
}

// Starts from the product's own text and edits it line by line, so the matches below depend on the
// exact wording that ManufProductInfo produces. For order type 4 it runs twice, once for the
// assembly and once for the bare board, and the notices at the end appear in both texts.
QString TManuf::SpecificationText(TManufProduct& prod, bool assy) {
  QStringList lines = textLines(prod.ManufProductInfo(fBoard ? fBoard->Step() : nullptr, fOrderType));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Pads the label and its colon to 46 columns so that the values line up. A longer label is not
  // cut; its value then follows the colon directly.
  auto label = [](const QString& l, const QString& v) { return (l + QStringLiteral(":")).leftJustified(46) + v; };
  if (assy && prod.IsBoard()) {
    // Replaces the literal text "IPC-601x", the bare board standard family, with the acceptance
    // standard for assemblies. A line that spells out "IPC-6012" is not matched.
    for (QString& l : lines) l.replace(QStringLiteral("IPC-601x"), QStringLiteral("IPC-A-610"), Qt::CaseInsensitive);
    const qsizetype finish = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
                               return l.startsWith(QStringLiteral("Surface finish:"));
                             }) - lines.begin();
    if (finish < lines.size()) {
      qsizetype last = lines.lastIndexOf(QStringLiteral("Additional product comments:"));
      const qsizetype end = last < 0 ? lines.size() : std::max(finish + 1, last - 2);
      lines.remove(finish + 1, std::max<qsizetype>(0, end - finish - 1));
    }
    lines.removeIf([](const QString& l) {
      return l.startsWith(QStringLiteral("Special Build up:")) || l.startsWith(QStringLiteral("Construction:")) ||
             l.startsWith(QStringLiteral("Thickness tolerance:"));
    });
    // A count of 0 or less prints as "-", so the reader sees that no number is given rather than a
    // zero.
    auto num = [](int32_t n) { return n > 0 ? QString::number(n) : QStringLiteral("-"); };
    lines << QString() << label(QStringLiteral("PnP top side components"), num(prod.CmpSMT()))
          << label(QStringLiteral("PnP bottom side components"), num(prod.CmpSMB()))
          << label(QStringLiteral("Non-PNP components"), num(prod.CmpPTH()))
          << label(QStringLiteral("Number of different components"), num(prod.CmpVar()));
  }
  if (fProdB && fProdB != fProd.get() && !lines.isEmpty()) {
    lines[0] = label(QStringLiteral("Bare board designation (PCB product number)"), fProdB->ProdNr());
    lines.prepend(label(QStringLiteral("PCBA Product number (Part designation)"), fProd->ProdNr()));
  }
  // Added even when the product text is empty, so for a quotation the result is never blank and
  // BuildPackage always writes the specification.
  if (fIsRFQ)
    lines << QString() << QStringLiteral("THE CONTENTS OF THIS ZIP FILE ARE ONLY FOR USE IN PREPARING A QUOTATION.")
          << QStringLiteral("THE DATA CONTAINED HEREIN HAS NOT YET BEEN CHECKED FOR MANUFACTURABILITY AND MAY NOT BE "
                            "SUITABLE FOR PRODUCTION.")
          << QStringLiteral("CHANGES MAY OCCUR PRIOR TO FINAL ORDER PLACEMENT.");
  // The subject line is built from the product passed in, not from fProd. For product 12345, order
  // 678 and a due date of 5 March it begins "EQ for BV:12345, PO:678, Del:0503/", followed by the
  // CAM initials and the owner name.
  if (fTarget == mtManuf && fDue.isValid())
    lines << QString()
          << QStringLiteral("Engineering questions/consultations about this product MUST be sent to ") +
                 manufConfig().CamMailbox + QStringLiteral(".")
          << QStringLiteral("Questions sent to other email addresses might not be answered,")
          << QStringLiteral("and any resulting delay which may occur will not be accepted.") << QString()
          << QStringLiteral("Please add the following line as the subject of emails concerning engineering "
                            "questions/consultations:")
          << QStringLiteral("EQ for BV:") + prod.ProdNr() + QStringLiteral(", PO:") + QString::number(fWOID) +
                 QStringLiteral(", Del:") + fDue.toString(QStringLiteral("ddMM")) + QStringLiteral("/") +
                 prod.CAMInitials() + QStringLiteral("/") + prod.OwnerName();
  return lines.join(kCRLF);
}

// Finds the layer with this ID or creates it in the board step, named after fProd. It throws
// without a step, even if fLayers holds the layer. The returned pointer is borrowed and must not
// be deleted.
TQelLayerItem* TManuf::LayerFor(int32_t id) {
  if (!fBoard || !fBoard->Step())
    throw EAssertionFailed(QStringLiteral("Product step not assigned in TManuf (trnManuf)"));
  // By layer ID, first in list order; the list's GetItemByID would compare object IDs.
  for (qsizetype i = 0; fLayers && i < fLayers->Count(); ++i)
    if (fLayers->GetItem(i)->LayerID() == id) return fLayers->GetItem(i);
  auto layer = std::make_unique<TQelLayerItem>(id);
  // The raw pointer has to be taken before the move, which empties the unique_ptr.
  TQelLayerItem* raw = layer.get();
  fBoard->Step()->AddLayerItem(std::move(layer), fProd->ProdNumeric() + TQelLayerID(id).FileSuffix(false));
  return raw;
}

// Exports the chosen layers and returns one "id=member" line for each layer that became a member,
// which addGerberJob needs to match files to layers. For CAM it returns an empty text and adds
// nothing.
QString TManuf::addLayers(ZipArchive& zip, QStringList& descr, ZipArchive* zip2, QStringList* descr2) {
  QStringList members;
  if (!fLayers || !(fTarget == mtManuf || fTarget == mtCust || fTarget == mtPaste)) return QString();
  // An assembly on its panel exports the panel as it is made: every board copy in place, the UL
  // and date-code marks kept.
  std::unique_ptr<TQelStepItem> flat;
  // From here on layers may point into flat, so flat has to live until the loop is done.
  // Flattening happens only when the panel has both instances and embedded items; otherwise the
  // panel's own layers are exported.
  TQelListLayer* layers = fLayers;
  if (TQelStepItem* panel = fPanel ? fPanel->Step() : nullptr) {
    auto* container = dynamic_cast<TQelStepContainer*>(panel);
    if (container && container->FInstances.Count() > 0 && container->FEmbeddeds.Count() > 0)
      flat = container->Flatten(true);
    layers = flat ? &flat->Layers() : &panel->Layers();
  }
  // The copper count given to the export is that of the board in fLayers, even when the panel's
  // layers are written. The file suffixes look at the exported list instead: 11 copper layers
  // switch to two digits for inner layers, 10 do not.
  const int32_t cuCount = fLayers->CuLayerCount();
  const bool twoDigitInner = layers->CuLayerCount() > 10;
  for (qsizetype i = 0; i < layers->Count(); ++i) {
    TQelLayerItem* l = layers->GetItem(i);
    const TQelLayerID& id = l->FLayerID;
    const bool paste = id.ID == 775 || id.ID == 1031;
    // The target decides first, then the order type, then the kind of product. Type 4 takes the
    // production files plus paste, type 5 only notation and paste. In the last group a product
    // that is neither board, stencil nor test fixture exports no layer.
    bool take = false;
    if (fTarget == mtCust)
      take = true;
    else if (fTarget == mtPaste)
      take = id.IsPasteInCustomerZip();
    else if (fOrderType == 4)
      take = paste || id.IsProductionFile();
    else if (fOrderType == 5)
      take = id.IsNotation() || paste;
    else if (fProdB->IsBoard())
      take = id.IsProductionFile();
    else if (fProdB->IsStencil())
      take = id.IsProductionPasteFile();
    else if (fProdB->IsTestFixture())
      take = id.IsProductionTestFixtureFile(fProdB->Coated());
    if (!take) continue;
    // Files carry the number of the bare board, not of the assembly: with fProd 20000 and fProdB
    // 10000, "20000-top.gbr" becomes "10000-top.gbr". A name that does not start with the assembly
    // number is kept as it is.
    QString name = l->Name();
    if (name.isEmpty())
      name = fProdB->ProdNumeric() + id.FileSuffix(twoDigitInner);
    else if (startsI(name, fProd->ProdNumeric()))
      name.replace(fProd->ProdNumeric(), fProdB->ProdNumeric(), Qt::CaseInsensitive);
    // Two layers named alike by a customer would otherwise lose one member: the second takes
    // the generated name.
    if (zip.IndexOf(memberName(name), Qt::CaseInsensitive) >= 0 || memberName(name).isEmpty())
      name = fProdB->ProdNumeric() + id.FileSuffix(twoDigitInner);
    const QString description = DescribeLayer(*l);
    // Reads as (fX2 or component) ? 1 : 0, so component layers get format 1 even when fX2 is off.
    const int32_t fmt = fX2 || id.IsComponent() ? 1 : 0;
    // Every draw and region goes too: the fabricator images masks, legends and pastes from the
    // whole artwork, not from its flashes alone.
    auto out = l->ExportToGerberStream(CopperLayers{cuCount}, fmt, id.IsProductionPasteFile(),
                                       false, true, false);
    if (!out || out->size() == 0) continue;
    // Must run before addMember: afterwards the name would be found in the archive and the layer
    // would never be recorded. The test mirrors the one in addMember, so a layer whose generated
    // name is taken as well is neither written nor recorded.
    if (zip.IndexOf(memberName(name), Qt::CaseInsensitive) < 0)
      members << QString::number(id.ID) + QLatin1Char('=') + memberName(name);
    addMember(name, description, descr, zip, out->data());
    // The assembly package of order type 4 also gets the notation layers. A caller that passes
    // zip2 must pass descr2 too.
    if (zip2 && id.IsNotation()) addMember(name, description, *descr2, *zip2, out->data());
  }
  return members.join(QLatin1Char('\n'));
}

// The job file names the members that hold the board's layers and nothing else: a layer the
// package leaves out, or whose member is named otherwise, would send the fabricator looking for
// a file that is not there.
void TManuf::addGerberJob(ZipArchive& zip, QStringList& descr, const QString& layerMembers) {
  // Needs the layers in the archive already, because it checks each path against the members. It
  // runs before copyServerFiles, so the job file made here wins over a stored one of the same
  // name.
  TQelStepItem* step = fBoard ? fBoard->Step() : nullptr;
  if (!fProdB->IsBoard() || fTarget == mtCAM || !step) return;
  TGbrJob job = TGbrJob::Create(*fProdB, *step, layerMembers);
  std::erase_if(job.Files, [&](const TGbrJobFile& f) {
    return f.Path.isEmpty() || zip.IndexOf(f.Path, Qt::CaseInsensitive) < 0;
  });
  if (auto js = job.ToStream())
    addMember(fProdB->ProdNumeric() + QStringLiteral(".gbrjob"), QStringLiteral("Gerber Job file (in JSON format)"),
              descr, zip, js->data());
}

// Runs after all generated members are in place and fills up with stored files whose names are
// still free. Both loops read the file list and the contents of fProdB; the second picks out the
// files that carry the assembly's number.
void TManuf::copyServerFiles(ZipArchive& zip, QStringList& descr, ZipArchive* zip2, QStringList* descr2) {
  const QString numB = fProdB->ProdNumeric();
  const bool assyOrder = fOrderType == 4 || fOrderType == 5;
  QStringList x3;
  auto passes = [&](const QString& n, bool withDescr) {
    // Extensions that begin with "v", as in "12345-top.v2", are copied only when fIsCAM is set.
    if (QFileInfo(n).suffix().startsWith(QLatin1Char('v'), Qt::CaseInsensitive) && !fIsCAM) return false;
    const bool gerber = endsI(n, QStringLiteral(".gbr")) || endsI(n, QStringLiteral(".gbi"));
    if (gerber && !fIsCAM && withDescr && DescribeMember(n, true).isEmpty()) return false;
    return true;
  };
  const QStringList names = textLines(productFileList(*fProdB));
  for (const QString& n : names) {
    if (n.isEmpty() || zip.IndexOf(memberName(n), Qt::CaseInsensitive) >= 0) continue;
    if (!passes(n, true)) continue;
    // Stored placement and BOM files of the bare board number pass only for an assembly order
    // whose product is its own bare board. For mtManuf the name test further down drops them even
    // then.
    if (!(assyOrder && fProdB == fProd.get()) &&
        (n.compare(numB + QStringLiteral("-PnP.csv"), Qt::CaseInsensitive) == 0 ||
         n.compare(numB + QStringLiteral("-BOM.xls"), Qt::CaseInsensitive) == 0))
      continue;
    const QString d = DescribeMember(n, true);
    if (fTarget == mtManuf) {
      // A fabricator gets only files that start with the bare board number, plus the panel drawing
      // when there is a panel. Names that hint at assembly data are held back, so
      // "12345-AssyTop.pdf" is not copied.
      const bool mine = startsI(n, numB) || (fPanel && n == QStringLiteral("PanelDrawing.pdf"));
      if (!mine || containsI(n, QStringLiteral("PnP")) || containsI(n, QStringLiteral("BOM")) ||
          containsI(n, QStringLiteral("Assy")) || containsI(n, QStringLiteral("Pick")))
        continue;
    }
    auto content = productContent(*fProdB, n);
    if (!content) continue;
    if (fTarget == mtCAM && RecognizeFileType(*content, false) == ftXGerber &&
        content->data().contains("%TO.C"))  // no file states its attribute level: component attributes make it 4
      x3 << n;
    addMember(n, d, descr, zip, content->data());
  }
  // The assembly's own files go to the second archive for order type 4 and to the single archive
  // otherwise. Its PnP and BOM files are skipped even if BuildPackage generated none, so a stored
  // copy never stands in for them.
  if (fTarget == mtManuf && fProd->IsAssy() && fProdB != fProd.get()) {
    ZipArchive& z = fOrderType == 5 || !zip2 ? zip : *zip2;
    QStringList& dl = fOrderType == 5 || !descr2 ? descr : *descr2;
    const QString num = fProd->ProdNumeric();
    for (const QString& n : names) {
      if (n.isEmpty() || !startsI(n, num) || z.IndexOf(memberName(n), Qt::CaseInsensitive) >= 0) continue;
      if (n.compare(num + QStringLiteral("-PnP.csv"), Qt::CaseInsensitive) == 0 ||
          n.compare(num + QStringLiteral("-BOM.xls"), Qt::CaseInsensitive) == 0 || !passes(n, true))
        continue;
      if (auto content = productContent(*fProdB, n)) addMember(n, DescribeMember(n, true), dl, z, content->data());
    }
  }
  Tray(QStringLiteral("yellow: Finalizing export..."));
  if (!x3.isEmpty()) {
    AddTextMember(x3.join(kCRLF), QStringLiteral("X3.txt"), zip);
    // AddTextMember makes no description line, so it is appended here, before finishDescription
    // closes the list.
    descr << QStringLiteral("X3.txt\tList of filenames in Gerber X3 format. WARNING: Data will be lost if opened in a "
                            "CAD tool which doesn't support Gerber X3!");
    if (fIsCAM)
      fMsgs << QStringLiteral("Warning: The following files are in Gerber X3 format. Data will be lost if opened in a "
                              "CAD tool which doesn't support Gerber X3: ") +
                   x3.join(QStringLiteral(", "));
  }
}

// Collects everything in memory and sets fOutput only near the end. The order of steps is the
// order of precedence for equal names: the extra file, specifications, drawings, layers, the job
// file, then stored files. An unsupported target returns at once and leaves fOutput untouched.
void TManuf::BuildPackage() {
  if (!(fTarget == mtManuf || fTarget == mtCust || fTarget == mtPaste || fTarget == mtCAM)) return;
  // Messages stop only the fabricator and customer packages; paste and CAM packages are built
  // regardless.
  if ((fTarget == mtManuf || fTarget == mtCust) && HasMessages(0)) return;
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  std::unique_ptr<ZipArchive> zip2;
  QStringList descr, descr2;
  // Only order type 4 has a second archive: zip then holds the bare board and zip2 the assembly.
  // Code below dereferences zip2 under that same condition, so the two must stay in step.
  if (fOrderType == 4) zip2 = std::make_unique<ZipArchive>(QByteArray(), ZipArchive::Mode::ReadWrite);
  const bool assyOrder = fOrderType == 4 || fOrderType == 5;
  // Has to precede addLayers and the drawings, which work on the board's layers and step.
  AddCustomerLayers();
  if (!fAddName.isEmpty() && !fAddStream.isEmpty()) addMember(fAddName, QString(), descr, zip, fAddStream);
  Tray(QStringLiteral("yellow: Generating documents..."));
  TQelStepItem* step = fBoard ? fBoard->Step() : nullptr;
  if (fTarget == mtPaste) {
    QStringList id = {QStringLiteral("Stencil based on product number: ") + fProd->ProdNr(),
                      QStringLiteral("Product name: ") + fProd->Name() + QStringLiteral(" stencil")};
    if (!fProd->Article().isEmpty()) id << QStringLiteral("Product article #: ") + fProd->Article();
    if (!fProd->Description().isEmpty()) id << QStringLiteral("Product description:") + fProd->Description();
    AddTextMember(id.join(kCRLF), QStringLiteral("Identification.txt"), zip);
  } else {
    const QString specDescr = QStringLiteral("Product specifications in text format");
    if (fOrderType == 4) {
      const QString a = SpecificationText(*fProd, true);
      if (!a.trimmed().isEmpty())
        addMember(QStringLiteral("Assembly specifications.txt"), QStringLiteral("Assembly product specifications in text format"),
                  descr2, *zip2, TextBytes(a));
      const QString s = SpecificationText(*fProdB, false);
      if (!s.trimmed().isEmpty()) addMember(QStringLiteral("Specifications.txt"), specDescr, descr, zip, TextBytes(s));
    } else {
      const bool assy = fOrderType == 5;
      const QString s = SpecificationText(*fProd, assy);
      // The name is joined from two parts: type 5 gives "Assembly specifications.txt", the others
      // "Specifications.txt".
      if (!s.trimmed().isEmpty())
        addMember((assy ? QStringLiteral("Assembly s") : QStringLiteral("S")) + QStringLiteral("pecifications.txt"),
                  specDescr, descr, zip, TextBytes(s));
    }
  }
  if (fProdB->IsBoard() && fOrderType != 5) {
    if (fTarget == mtCust) {
      AddTextMember(fDims.join(kCRLF), QStringLiteral("fresedim.txt"), zip);
      descr << QStringLiteral("fresedim.txt\tDimension used for the routing file (diameters in mm)");
    }
    if (fTarget != mtPaste && step) {
      TTitleRec t = titleBlock();
      t.Title = fProdB->ProdNr() + kCRLF + fProdB->Name() + kCRLF + QString::number(fProdB->StyleID());
      t.DrawingNr = QString::number(fProdB->StyleID()) + QStringLiteral("-") + fProdB->ProdNr();
      t.DocType = QStringLiteral("Stackup drawing");
      if (auto pdf = TPDFUtils::ProductStackupDrawing(fProdB->Buildups(0), t, step->GetDrillDepths()))
        addMember(QStringLiteral("StackupDrawing.pdf"), QStringLiteral("Tarnis generated stackup drawing"), descr, zip,
                  pdf->data());
    }
  }
  // Placement list, BOM and assembly drawing are made from the board step, so without a step none
  // of them is written. They join the assembly's archive, which for type 5 is the only one.
  if (assyOrder && step) {
    ZipArchive& z = fOrderType == 4 ? *zip2 : zip;
    QStringList& dl = fOrderType == 4 ? descr2 : descr;
    // Either list function may be unset; an unset function and an empty result both mean that the
    // member is left out.
    const TManufAssemblyLists& lists = manufAssemblyLists();
    const QByteArray pnp = lists.PnP ? lists.PnP(*step) : QByteArray();
    if (!pnp.isEmpty())
      addMember(fProd->ProdNumeric() + QStringLiteral("-PnP.csv"), QStringLiteral("Pick and place file. Tab separated."), dl,
                z, pnp);
    const QByteArray bom = lists.BOM ? lists.BOM(*step) : QByteArray();
    if (!bom.isEmpty())
      addMember(fProd->ProdNumeric() + QStringLiteral("-BOM.xls"), QStringLiteral("Bill of Materials. Excel format."), dl, z,
                bom);
    TTitleRec t = titleBlock();
    t.Title = fProd->ProdNr() + kCRLF + fProd->Name() + kCRLF;
    t.DrawingNr = fProdB->ProdNr() + QStringLiteral("-Assy");
    t.DocType = QStringLiteral("Assembly drawing");
    if (auto pdf = TPDFUtils::AssyDrawing(step, t))
      addMember(QStringLiteral("AssemblyDrawing.pdf"), QStringLiteral("Tarnis generated assembly drawing"), dl, z, pdf->data());
  }
  Tray(QStringLiteral("yellow: Exporting Gerber files..."));
  const QString layerMembers = addLayers(zip, descr, zip2.get(), zip2 ? &descr2 : nullptr);
  if (fTarget != mtPaste) addGerberJob(zip, descr, layerMembers);
  if (fTarget != mtPaste) {
    Tray(QStringLiteral("yellow: Copying files from product zip..."));
    copyServerFiles(zip, descr, zip2.get(), zip2 ? &descr2 : nullptr);
  } else {
    Tray(QStringLiteral("yellow: Finalizing export..."));
  }
  finishDescription(descr, zip);
  // The bytes are taken here, after the description was added; a member added to zip later would
  // not be in fOutput.
  fOutput = newBuffer(zip.Commit());
  if (zip2) {
    // Without fDualZip the finished board package is nested in the assembly package, for example
    // as "12345.zip". This reads fOutput, so it must happen before fOutput is replaced by the
    // assembly package below. With fDualZip the board stays in fOutput and the assembly goes to
    // fOutput2.
    if (!fDualZip) addMember(fProdB->ProdNumeric() + QStringLiteral(".zip"), QStringLiteral("PCB Product file"), descr2, *zip2,
                             fOutput->data());
    finishDescription(descr2, *zip2);
    auto second = newBuffer(zip2->Commit());
    if (fDualZip)
      fOutput2 = std::move(second);
    else {
      fOutput = std::move(second);
      fOutput2.reset();
    }
  }
}

// Sends only the layers whose IDs are in fChg, without specification, drawings or job file. If
// none of them yields output and there is no extra file, fOutput still becomes an archive, but one
// without members.
void TManuf::BuildUpdatePackage() {
  if (!fProdB->IsBoard() || fTarget != mtManuf) return;
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  QStringList descr;
  AddCustomerLayers();
  if (!fAddName.isEmpty() && !fAddStream.isEmpty()) addMember(fAddName, QString(), descr, zip, fAddStream);
  for (qsizetype i = 0; fLayers && i < fLayers->Count(); ++i) {
    TQelLayerItem* l = fLayers->GetItem(i);
    if (std::find(fChg.begin(), fChg.end(), l->LayerID()) == fChg.end()) continue;
    auto out = l->ExportToGerberStream(CopperLayers{fLayers->CuLayerCount()}, fX2 ? 1 : 0, false,
                                       false, true, false);
    if (!out || out->size() == 0) continue;
    const QString name = l->Name().isEmpty() ? fProd->ProdNumeric() + l->FLayerID.FileSuffix(false) : l->Name();
    addMember(name, DescribeLayer(*l), descr, zip, out->data());
  }
  finishDescription(descr, zip);
  fOutput = newBuffer(zip.Commit());
}

// Writes the board in its native form with the product's values, bypassing the member naming and
// descriptions used by the other packages. Without a board fOutput stays as it was.
void TManuf::BuildNativePackage() {
  if (!fBoard) return;
  fOutput = WriteToZipArchive(*fBoard, csDownload, fProd->NVPs(), QString(), QString(), QString());
}
