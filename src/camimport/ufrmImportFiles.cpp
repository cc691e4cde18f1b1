// The import window's file events: what follows adding files, linking, replacing and showing
// them, and the product defaults a link brings.

#include "board/QelData.h"
#include "camimport/ImportParsing.h"
#include "camimport/ImportWindowRules.h"
#include "camimport/MainGraphic.h"
#include "camimport/fraImportSidebar.h"
#include "camimport/fraMainGraphic.h"
#include "camimport/fraTabDrill.h"
#include "camimport/fraTabRoute.h"
#include "camimport/ufrmImport.h"
#include "fileset/fraFileGrid.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "readers/Recognizer.h"
#include "specs/fraProdSpecBrd.h"
#include "specs/fraProdSpecOpt.h"
#include "specs/fraProdSpecStat.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include <cmath>

namespace {

// Holds the wait cursor for the object's lifetime, so early returns and exceptions in the link and
// replace handlers restore the old one. Qt stacks override cursors, so each set needs exactly one
// restore; a copy would restore twice, hence the deleted copy operations.
struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

bool isGerberFamily(TFileType ft) {
  return ft == ftGerber || ft == ftXGerber || ft == ftXGbrNoApt;
}

bool isDrillData(TFileType ft) {
  return ft == ftExcellon || ft == ftSiebMeyer || ft == ftDrill;
}

// A layer without a set, without features in its last set, or without a last feature.
bool isEmptyLayer(const TQelLayerItem& layer) {
  return layer.SetCount() == 0 || layer.FeatureCount() == 0 || layer.LastFeature() == nullptr;
}

// The span layers a drill file can run through: plated and unplated through, blind, buried.
bool isDrillSpan(int32_t id) {
  return id == 765 || id == 766 || (id >= 720 && id <= 751) || (id >= 688 && id <= 719) ||
         (id >= 4608 && id <= 5291);
}

bool isCopper(int32_t id) {
  return TQelLayerID(id).IsCopper();
}

}  // namespace

// An ODB job is loaded as a whole and skips the drill format adjustment. Other files go through it
// first, and the caption then names the compressed file if there was one.
void TfrmImport::AfterFilesAdded() {
  QDir::setCurrent(fWorkingDir);
  TFileGrid& grid = fg->Grid();
  if (grid.IsODB()) {
    SetODBMode(true);
    LoadODBJob();
    UpdateLinkModeText();
    UpdateCaption();
  } else {
    AutoAdjustDrillFormat();
    if (grid.IsOldMos()) LoadOldOrderPackage();
    if (!grid.ZipName().isEmpty())
      setWindowTitle(fCaptionBase + QStringLiteral("   -   Imported compressed file: ") +
                     grid.ZipName());
    else
      UpdateCaption();
  }
  ShowPage(ImportPage::Files);
  const QString specs = grid.BoardSpecs();
  // Specification text goes only into a product that already exists; LoadBoardSpecs is the handler
  // that creates one.
  if (!specs.isEmpty() && fProd) fProd->SetNVPs(specs);
}

// Corrects the drill scale by pressing the drill tab's own buttons, so the result is recorded in
// HistoryScale just as a manual press would be.
void TfrmImport::AutoAdjustDrillFormat() {
  const TFileGrid& grid = fg->Grid();
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const TImportFile* f = grid.Files(i);
    const TFileType ft = f->FileType();
    // One such file ends the whole adjustment, not just its own turn, because the buttons below
    // take no file and change one shared scale.
    if ((isGerberFamily(ft) || ft == ftSiebMeyer) && f->Layer().IsDrill()) return;
  }
  // A scale that has already left 1, for instance through the link filter in BeforeAutoLink, is
  // kept. This also stops a second run from scaling an already corrected set again.
  if (std::fabs(dt->Files().HistoryScale - 1.0) > 1e-5) return;
  DrillFormatAdjustment a;
  if (grid.IsCadint380()) {
    a.found = true;
    a.steps = 2;
  } else {
    a = ChooseDrillFormatAdjustment(mg->Graphic().DrillRatio(), fParser->NoAutoScaleDrill);
  }
  if (!a.found) return;
  // The drill tab's buttons: mm to inch, the format steps, inch to mm (their tags). The windows
  // mean a unit change of 25.4; where the unit buttons scale by 2.54, as the tab's do, a format
  // step in the same direction completes it, or the drills would stay ten times off.
  const auto unitPress = [this](int tag, int completing) {
    // The factor is measured across the press instead of assumed. Going from 1 to 25.4 matches
    // neither test and needs nothing more; going from 1 to 2.54 matches the first, and the
    // completing press supplies the remaining ten.
    const double before = dt->Files().HistoryScale;
    dt->GlobalButton(tag);
    const double factor = dt->Files().HistoryScale / before;
    if (std::fabs(factor - 2.54) < 1e-3 || std::fabs(factor - 1 / 2.54) < 1e-3)
      dt->GlobalButton(completing);
  };
  if (a.mmToInch) unitPress(2, 10);
  // The sign picks the button and the size gives the number of presses: 2 presses tag -10 twice,
  // -1 presses tag 10 once, 0 presses nothing.
  for (int32_t i = 0; i < std::abs(a.steps); ++i) dt->GlobalButton(a.steps > 0 ? -10 : 10);
  if (a.inchToMm) unitPress(1, -10);
  mg->Graphic().Redraw();
}

// Turns a marker in the layer name into a parser flag that AutoAdjustDrillFormat later hands to
// its format choice. The marker is cut out in any letter case, so "topNoScale" becomes "top". The
// flag is only set here, not cleared for layers without the marker.
void TfrmImport::handleNoScale(TQelLayerItem& layer) {
  QString name = layer.Name();
  if (!name.contains(QLatin1String("NOSCALE"), Qt::CaseInsensitive)) return;
  fParser->NoAutoScaleDrill = true;
  layer.SetName(name.remove(QStringLiteral("NOSCALE"), Qt::CaseInsensitive));
}

// Settles the layer and loads the image before touching the side bar, product or drill tab, so a
// refusal on the way leaves those as they were. NewLayerID 0 takes the file off its layer. Callers
// must read ActualLayerID after success, because the file's content or the user's answer can
// change the target.
void TfrmImport::LinkFileToLayer(QBuffer& FileStream,
                                 const QString& FullFileName,
                                 int32_t FileID,
                                 int32_t NewLayerID,
                                 int32_t PrevLayerID,
                                 TFileType ft,
                                 bool& Success,
                                 int32_t& ActualLayerID) {
  Success = false;
  static const TFileType kLinkable[] = {ftGerber, ftXGerber, ftXGbrNoApt, ftSiebMeyer,
                                        ftDrill,  ftPnP,     ftXYR,       ftExcellon,
                                        ftHpgl,   ftBOM,     ftDXF,       ft356};
  if (std::find(std::begin(kLinkable), std::end(kLinkable), ft) == std::end(kLinkable)) return;
  WaitCursor wait;
  TMainGraphic& g = mg->Graphic();
  TFileGrid& grid = fg->Grid();
  TImportFile* file = grid.FileByID(FileID);
  const QString fileName = file ? file->Name() : QFileInfo(FullFileName).fileName();
  int32_t target = NewLayerID;
  const bool drillTarget = TQelLayerID(target).IsDrill();
  int32_t depth = 766;
  // A stored depth below 528, including 0, falls back to 766, while 720 stays 720.
  if (drillTarget && file) depth = file->DrillDepth < 528 ? 766 : file->DrillDepth;

  std::unique_ptr<TQelLayerItem> layer;
  // An image parsed earlier is reused: layer then stays null, and the content checks below are
  // skipped. A Gerber file bound for a drill layer is read again even so, since the parser is told
  // which layer it reads for.
  if (!g.IsParsed(FileID) || (isGerberFamily(ft) && drillTarget)) {
    bool cancelled = false;
    layer = fParser->ParseFileForLayer(FileStream, ft, target, cancelled, FileID, FullFileName);
    if (!layer) {
      // For these two types, no layer is an accepted result unless the parse was cancelled. The
      // handler then reports success without loading an image or changing any link.
      if ((ft == ftPnP || ft == ftBOM) && !cancelled) Success = true;
      if (drillTarget && file) file->DrillDepth = 0;
      if (!Success) return;
      ActualLayerID = target;
      return;
    }
  }

  if (layer) {
    // The reader takes the layer it reads for and then leaves the file's own function aside:
    // what the file says it holds is read from its attribute here.
    int32_t content = layer->LayerID();
    if (content == target && isGerberFamily(ft)) {
      // The buffer has already been read by the parser, so it is rewound before the search. If the
      // function gives no positive ID, content stays equal to the target and no mismatch question
      // follows.
      FileStream.seek(0);
      const QString function = GetX2FileFunction(FileStream);
      if (const int32_t own = TQelLayerID::GerberFileFunctionToID(function); !function.isEmpty() && own > 0)
        content = own;
    }
    if (target == 4240 && content == 4241) target = 4241;
    if (fileName.toUpper().contains(QLatin1String("---.GBR")) || (content == 256 && target == 260))
      target = 260;
    // The target is adjusted before the mismatch check so that the check compares the final value:
    // content 4250 aimed at 147 makes the target 4250, and the user is not asked.
    if (target == 147 && content >= 4240 && content <= 4301) target = content;

    if (target > 0 && isEmptyLayer(*layer)) {
      if (!AskYesNo(QStringLiteral("There are no contents in ") + fileName +
                    QStringLiteral(". Are you sure you wish to link it to ") +
                    TQelLayerID(target).LayerName() + QStringLiteral("?")))
        return;
    }
    // Two different drill layers do not count as a mismatch; the span found in the content is kept
    // as the depth further down instead.
    const bool bothDrill = TQelLayerID(content).IsDrill() && TQelLayerID(target).IsDrill();
    if (content > 0 && content != target && !bothDrill && target != 4241 && target > 0 &&
        !fileName.endsWith(QLatin1String("---.gbr"), Qt::CaseInsensitive) &&
        !fileName.endsWith(QLatin1String("-xb.gbr"), Qt::CaseInsensitive)) {
      MessageRequest q;
      q.caption = QStringLiteral("File content does not appear to match layer");
      q.kind = MsgKind::Confirm;
      q.text = fileName + QStringLiteral("\r\nappears to contain data for layer: ") +
               TQelLayerID(content).LayerName() +
               QStringLiteral("\r\nbut is being linked to layer: ") +
               TQelLayerID(target).LayerName() + QStringLiteral("\r\nWhat would you like to do?");
      q.buttons = {QStringLiteral("Link the file to ") + TQelLayerID(content).LayerName(),
                   QStringLiteral("Link the file to ") + TQelLayerID(target).LayerName(),
                   QStringLiteral("Cancel\r\nLeave the file unlinked")};
      // The first button follows the content and the second keeps the target. Any other answer
      // returns before the image is loaded, so there is nothing to undo.
      const int answer = ShowMsg(q);
      if (answer == mrFirstCommand)
        target = content;
      else if (answer != mrFirstCommand + 1)
        return;
    }
    if (isDrillSpan(content)) depth = content;  // the file's attributes named its span
    handleNoScale(*layer);
  }

  try {
    // The parsed layer's ownership moves into the call; the pointer is null when an earlier parse
    // is reused, and FileID then identifies the image.
    g.LoadImage(FileID, target, std::move(layer));
  } catch (const EGerber2DrillException& e) {
    ShowMsg(QStringLiteral("Cannot make Drill image from this file!\r\n\r\n") +
                QString::fromStdString(e.what()),
            MsgKind::Error);
    return;
  } catch (const ELayerNotVacantException&) {
    return;  // the editor has said so; the parsed layer went with the exception
  }
  ActualLayerID = target;

  // LayerVisibilityChanged returns at once while the side bar is quiet, so it does not act on the
  // half-finished state between unlinking and linking.
  fraLays->SetQuiet(true);
  if (fileName.toUpper().contains(QLatin1String("---.GBR")) && target == 260) {
    g.AddRouteLayer(g.GetFile(FileID), grid.Fresedim());
    linkWorkLayers();
    UpdatePlacementActions();
  }
  // Unlinking comes first: if a file is linked again to the layer it already had, both IDs are
  // equal and the reverse order would remove the new link.
  if (PrevLayerID > 0) fraLays->Unlink(PrevLayerID);
  if (target > 0) fraLays->Link(target, fileName, depth);
  fraLays->SetQuiet(false);
  if (fProd) fProd->SetLayers(fraLays->CopperLayers());

  if (TQelLayerID(target).IsDrill()) {
    const TQelLayerItem* img = g.GetFile(FileID);
    const QString tools = img ? img->ToolList() : QString();
    // A depth of 765 outweighs the file name: the word UNPLATED is passed in its place when the
    // plating is worked out.
    const QString list =
        PlatingFromFileName(depth == 765 ? QStringLiteral("UNPLATED") : fileName, tools);
    // The file has to be on the drill tab before its tools are set, because ToolListChanged asks
    // the tab for the file's layer and takes the list as the tab returns it.
    dt->AddFile(FileID, target, fileName, depth);
    dt->SetToolList(FileID, list);
    ToolListChanged(FileID, dt->ToolList(FileID));
  } else if (target == 0) {
    dt->RemoveFile(FileID);
  }
  dt->SetCommonName(grid.HideCommon() ? grid.CommonPartOfFileNames() : QString());

  ProductDefaultsAfterLink(target, PrevLayerID);
  // The board frame is refreshed after the defaults are applied, so it shows the values just set.
  fraBrd->SetProduct(fProd.get());
  UpdatePlacementActions();
  g.SetGraphicMode(gmNone);
  fg->clearFocus();
  fUnsaved = true;
  Success = true;
}

// Code 2 stands for "None". Unlinking a solder or legend layer puts its side back to 2; linking
// one fills in the window's default only while the side is still 2, so a choice already made
// survives.
void TfrmImport::ProductDefaultsAfterLink(int32_t target, int32_t previous) {
  if (!fProd) return;
  TtrnProduct& p = *fProd;
  if (target == 0) {
    switch (previous) {
      case 768:
        p.SetSolderTopID(2), p.SetSolderTopName(QStringLiteral("None"));
        break;
      case 769:
        p.SetLegendTopID(2), p.SetLegendTopName(QStringLiteral("None"));
        break;
      case 1024:
        p.SetSolderBotID(2), p.SetSolderBotName(QStringLiteral("None"));
        break;
      case 1025:
        p.SetLegendBotID(2), p.SetLegendBotName(QStringLiteral("None"));
        break;
      default:
        break;
    }
    return;
  }
  if (target == 768 && p.SolderTopID() == 2)
    p.SetSolderTopID(fDefaultSolder),
        p.SetSolderTopName(TtrnProduct::SpecCodeName(1, fDefaultSolder));
  if (target == 1024 && p.SolderBotID() == 2)
    p.SetSolderBotID(fDefaultSolder),
        p.SetSolderBotName(TtrnProduct::SpecCodeName(1, fDefaultSolder));
  if (target == 769 && p.LegendTopID() == 2)
    p.SetLegendTopID(fDefaultLegend),
        p.SetLegendTopName(TtrnProduct::SpecCodeName(0, fDefaultLegend));
  if (target == 1025 && p.LegendBotID() == 2)
    p.SetLegendBotID(fDefaultLegend),
        p.SetLegendBotName(TtrnProduct::SpecCodeName(0, fDefaultLegend));
  // The finish has no counterpart in the unlink branch: it stays set after copper is unlinked.
  if (isCopper(target) && p.FinishID() == 2)
    p.SetFinishID(fDefaultFinish), p.SetFinishName(TtrnProduct::SpecCodeName(2, fDefaultFinish));
  // Passing false discards even a minimum feature state of 1, which the drill tab's changes keep.
  if (isCopper(target) || TQelLayerID(target).IsDrill()) markEstimatesStale(false);
}

// Swaps the image of a linked file while leaving the links, drill depth and product alone. It
// therefore asks no mismatch question, and success returns NewLayerID unchanged. Fewer types are
// accepted than for linking: DXF, BOM and 356 files are turned away.
void TfrmImport::ReplaceFile(QBuffer& FileStream,
                             const QString& FullFileName,
                             int32_t FileID,
                             int32_t NewLayerID,
                             int32_t PrevLayerID,
                             TFileType ft,
                             bool& Success,
                             int32_t& ActualLayerID) {
  Q_UNUSED(PrevLayerID);
  Success = false;
  static const TFileType kReplaceable[] = {ftGerber, ftXGerber, ftXGbrNoApt, ftSiebMeyer, ftDrill,
                                           ftPnP,    ftXYR,     ftExcellon,  ftHpgl};
  if (std::find(std::begin(kReplaceable), std::end(kReplaceable), ft) == std::end(kReplaceable))
    return;
  WaitCursor wait;
  bool cancelled = false;
  auto layer =
      fParser->ParseFileForLayer(FileStream, ft, NewLayerID, cancelled, FileID, FullFileName);
  if (!layer) return;
  const int32_t id = NewLayerID;
  const QString name = QFileInfo(FullFileName).fileName();
  // An empty replacement is only reported, not put to the user as a question as it is when
  // linking; the work goes on.
  if (isEmptyLayer(*layer))
    ShowMsg(QStringLiteral("There are no contents in ") + name + QStringLiteral("."),
            MsgKind::Information);
  handleNoScale(*layer);
  try {
    mg->Graphic().ReplaceImage(FileID, id, std::move(layer));
  } catch (const EGerber2DrillException& e) {
    ShowMsg(QStringLiteral("Cannot make Drill image from this file!\r\n\r\n") +
                QString::fromStdString(e.what()),
            MsgKind::Error);
    return;
  }
  ActualLayerID = id;
  fUnsaved = true;
  Success = true;
}

// Previews a file without linking it. The parser gets layer 0 for no target, and the viewer takes
// over the result. On any early return viewed is left untouched, so the caller must set it
// beforehand.
void TfrmImport::ShowImage(
    QBuffer& FileStream, const QString& FullFileName, int32_t FileID, TFileType ft, bool& viewed) {
  CloseTextView();
  if (!isGerberFamily(ft) && !isDrillData(ft) && ft != ftHpgl && ft != ftDXF) return;
  bool cancelled = false;
  auto layer = fParser->ParseFileForLayer(FileStream, ft, 0, cancelled, FileID, FullFileName);
  if (!layer) return;
  mg->Graphic().ShowFile(std::move(layer), isDrillData(ft));
  viewed = true;
}

void TfrmImport::ShowTwoImages(QBuffer& fs1,
                               QBuffer& fs2,
                               const QString& name1,
                               const QString& name2,
                               int32_t id1,
                               int32_t id2,
                               TFileType ft1,
                               TFileType ft2,
                               bool& viewed) {
  const auto showable = [](TFileType ft) { return isGerberFamily(ft) || isDrillData(ft); };
  if (!showable(ft1) || !showable(ft2)) return;
  bool cancelled = false;
  auto a = fParser->ParseFileForLayer(fs1, ft1, 0, cancelled, id1, name1);
  auto b = fParser->ParseFileForLayer(fs2, ft2, 0, cancelled, id2, name2);
  // The view needs both layers; if either parse fails, the other result is discarded here.
  if (!a || !b) return;
  mg->Graphic().ShowTwoFiles(std::move(a), std::move(b));
  viewed = true;
}

void TfrmImport::ShowText(QIODevice& Stream) {
  Stream.seek(0);
  // Latin-1 maps every byte to one character, so no content can fail to decode.
  memText->setPlainText(QString::fromLatin1(Stream.readAll()));
  pagViewer->setCurrentIndex(1);
  fKeyPreview = false;
}

// Leaves the text page if it is showing, then returns the editor to the layers ticked in the side
// bar.
void TfrmImport::ClearImage() {
  if (pagViewer->currentIndex() != 0) CloseTextView();
  ApplyVisibleLayers();
}

// Blank text returns early and keeps the current product and edit fields.
void TfrmImport::LoadBoardSpecs(QIODevice& Stream) {
  Stream.seek(0);
  const QString text = QString::fromLatin1(Stream.readAll());
  if (text.trimmed().isEmpty()) return;
  auto product = std::make_unique<TtrnProduct>(text);
  edtName->setText(product->Name());
  edtArt->setText(product->Article());
  edtDescr->setText(product->Description());
  // The frames are given a plain pointer to the product owned here, so all three must receive the
  // new one as soon as it replaces the old.
  fProd = std::move(product);
  for (ProdSpecTypeFrame* f :
       {static_cast<ProdSpecTypeFrame*>(fraBrd), static_cast<ProdSpecTypeFrame*>(fraStat),
        static_cast<ProdSpecTypeFrame*>(fraOpt)})
    f->SetProduct(fProd.get());
  // A style ID above 0 makes CopperCountChanged leave the imported stack-up alone.
  fBrdSpecSID = fProd->StyleID();
}
