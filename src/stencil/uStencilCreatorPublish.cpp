// The creator window's "Publish" command: the facts the checks and the product records need are
// read from the window's controls and the designer's board, the model decides, and every side is
// published from a copy of the board so that the design stays as the user left it.
#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilFrameLibrary.h"
#include "stencil/uStencilFrameSize.h"
#include "stencil/uStencilPlacement.h"
#include "stencil/uStencilPublish.h"
#include "stencil/uStencilPublishRun.h"
#include "stencil/uStencilPublishSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeWidget>

#include <functional>

namespace {

// Box of a layer's contents. A missing board, a missing layer and a layer without features all
// give the cleared box, so callers need a single test with empty().
TQelBox layerBox(TQelBoard* Board, int32_t Id) {
  TQelLayerItem* l = Board ? StencilLayer(*Board, Id) : nullptr;
  return l && l->FeatureCount() > 0 ? l->CalculateBoundingBox(true) : TQelBox::Cleared();
}

// A box counts as empty when its edges are reversed. Equal edges do not: W = E = 10 with N = S = 5
// is a point and still counts as data.
bool empty(const TQelBox& B) {
  return B.E < B.W || B.N < B.S;
}

// An identical box counts as surrounded, so data that reaches exactly to the limits on all sides
// still passes as inside.
bool surrounds(const TQelBox& Outer, const TQelBox& Inner) {
  const TQelBoxCheckResult r = Outer.Check(Inner);
  return r == crSurrounds || r == crIdentical;
}

}  // namespace

// --- the facts of a run --------------------------------------------------------------------------

namespace {

// The window's entries, taken once at the start of a run so that checks, product records and
// publish information all use the same values. The frame pointer is borrowed from fFList and not
// owned.
struct WindowPublishFacts {
  const TStencilFrame* frame = nullptr;  // focused in the frame list
  int32_t frameId = 0;
  QString sizeX, sizeY;
  int32_t thicknessTag = 0;
  QString thicknessText;
  int typeIndex = 0;
  bool coated = false, polish = false, protect = false, etchFidsBothSides = false;
  bool mirrorVertical = false, mirrorHorizontal = false;
};

}  // namespace

// Runs one publish and acts on the returned text: 0 closes the window, 1 asks whether to close
// with one stencil still unpublished, and -1 or the owner error ends without a further message.
// Any other text is shown as the reason for the failure.
void TfrmStencilCreator::btnPublishClick() {
  CreatorDesigner& d = *fDesigner;
  // The upload waits in a local event loop: a second click must not start another run.
  if (d.fDisableClick || fPublishing) return;
  fPublishing = true;
  QAction* publish = findChild<QAction*>(QStringLiteral("FilePublish"));
  // The earlier state is remembered because the guard puts it back, instead of enabling the action
  // regardless.
  const bool wasEnabled = publish && publish->isEnabled();
  if (publish) publish->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard runs on every way out, exceptions included. Without it a failed run would leave
  // fPublishing set and block each later attempt.
  const auto restore = qScopeGuard([&] {
    QApplication::restoreOverrideCursor();
    if (publish) publish->setEnabled(wasEnabled);
    fPublishing = false;
  });
  const QString result = PublishStencils();
  if (result == QLatin1String("0")) {
    close();
    return;
  }
  if (result == QLatin1String("1")) {
    // The pointer is normal during the question and is set again afterwards, because the guard
    // removes one override on return: the count goes 1, 0, 1, 0.
    QApplication::restoreOverrideCursor();
    const int answer = ShowMsg(
        QStringLiteral("You are about to close but only one of two stencils are published. Close "
                       "Tarnis Stencil Creator?"),
        MsgKind::Warning,
        {QStringLiteral("&Yes, close\r\nI don\u00b4t want to create the other stencil."),
         QStringLiteral("&No, don\u00b4t close\r\nI want to create one more stencil product.")},
        false, QStringLiteral("Create another stencil?"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (answer == mrFirstCommand) {
      // The changed mark is cleared before closing, since the user has just chosen to give up the
      // other stencil.
      d.SetProductChanged(false);
      close();
    }
    return;
  }
  // The second text is compared word for word with what PublishStencils returns when no owner is
  // selected, so both places must change together.
  if (result == QLatin1String("-1") || result == QLatin1String("Error in selecting company."))
    return;
  ShowMsg(QStringLiteral("Stencil could not be published due to: ") + result, MsgKind::Error);
}

// Takes one publish from start to end: read the window, run the checks, select the owner, fill the
// records for both sides, publish, then make the follow-up offers. The returned text steers
// btnPublishClick. Messages shown in here are matched by results that it does not report a second
// time.
QString TfrmStencilCreator::PublishStencils() {
  CreatorDesigner& d = *fDesigner;
  StencilDesignerControls& c = d.controls;
  readControls();
  const auto on = [this](const char* name) {
    auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name));
    return b && b->isChecked();
  };
  // A missing or blank field gives the fallback. Otherwise the text is returned as typed, with its
  // outer spaces, as the trimming is done for the test alone.
  const auto text = [this](const char* name, const QString& Def) {
    auto* e = findChild<QLineEdit*>(QString::fromLatin1(name));
    return e && !e->text().trimmed().isEmpty() ? e->text() : Def;
  };
  TQelBoard* board = d.StencilBoard;

  WindowPublishFacts w;
  if (QTreeWidgetItem* item = trFrames->currentItem()) {
    w.frameId = item->data(0, Qt::UserRole).toInt();
    for (qsizetype i = 0; i < fFList.Count() && w.frameId > 0; ++i)
      if (fFList.Items(i)->Id() == w.frameId) w.frame = fFList.Items(i);
    // An id that is not in the frame list is dropped, so that the id and the frame pointer agree:
    // either both are set or neither is.
    if (!w.frame) w.frameId = 0;
  }
  w.sizeX = text("edtSizeX", d.sizeXText);
  w.sizeY = text("edtSizeY", d.sizeYText);
  w.thicknessTag = cbThickness->currentData().toInt();
  w.thicknessText = cbThickness->currentText();
  // A box without a selection has index -1 and is counted as 0.
  if (auto* type = findChild<QComboBox*>(QStringLiteral("cbType")))
    w.typeIndex = std::max(type->currentIndex(), 0);
  w.coated = on("cbCoated");
  w.polish = on("cbPolish");
  w.protect = on("cbProtect");
  w.etchFidsBothSides = on("chkFids");
  w.mirrorHorizontal = on("rbMirrorHorizontally");
  w.mirrorVertical = on("rbMirrorVertically");

  // The checks.
  StencilPublishFacts f;
  f.TopChecked = on("cbStencilTop");
  f.BotChecked = on("cbStencilBot");
  f.TopName = c.idTopName;
  f.BotName = c.idBotName;
  f.FrameChosen = w.frame != nullptr;
  f.HasFrameLayer = board && StencilLayer(*board, StLayerFrame);
  {
    // As the designer reads the fields (GetSizeFromEdits), not by the system's locale.
    int32_t width = 0, height = 0;
    QString error;
    // Only the success of the conversion counts here; the numbers are discarded. Y is not
    // converted when X has already failed.
    f.SizeValid =
        SizeFieldToNm(w.sizeX, 'x', width, error) && SizeFieldToNm(w.sizeY, 'y', height, error);
  }
  f.ThicknessTag = w.thicknessTag;
  f.DataTooLarge = board && d.DataExceedsMaxSize();
  f.MirrorBottom = c.mirrorBottomChecked;
  f.MirrorHorizontal = w.mirrorHorizontal;
  f.MirrorVertical = w.mirrorVertical;
  // The configured adjustment is compared only when both settings are on.
  f.CheckConfiguredAdjustment = d.settingBool(QStringLiteral("UseSettings")) &&
                                d.settingBool(QStringLiteral("GrbAdjustment"));
  // Without a settings reader, or when the text is not a whole number, the value becomes 0.
  f.ConfiguredAdjustment =
      d.readSetting ? d.readSetting(QStringLiteral("Adjustment")).trimmed().toInt() : 0;
  f.GlobalAdjust = d.fGlobalAdjust;
  f.IndividualLocation = !c.sameLocation;
  const TQelBox contourTop = layerBox(board, 2054), contourBot = layerBox(board, 2055);
  // Contours can overlap only if both sides have one, so a missing contour counts as separate.
  f.ContoursSeparate =
      empty(contourTop) || empty(contourBot) || contourTop.Check(contourBot) == crSeparate;
  f.HasTopData = d.fisPT;
  f.HasBotData = d.fisPB;
  f.WarnFiducials = d.settingBool(QStringLiteral("FiducialWarning"), true);
  // The panel is brought up to date before its flags are read for the two candidates below.
  d.UpdateFiducialCaptions();
  f.TopFiducialCandidates = d.fiducialPanel.possTopEnabled || d.fiducialPanel.panelTopEnabled;
  f.BotFiducialCandidates = d.fiducialPanel.possBotEnabled || d.fiducialPanel.panelBotEnabled;
  TQelLayerItem* frameLayer = board ? StencilLayer(*board, StLayerFrame) : nullptr;
  const TQelBox cutting = frameLayer ? FrameCuttingBox(*frameLayer) : TQelBox::Cleared();
  const TQelBox pasteTop = layerBox(board, StLayerPasteTop),
                pasteBot = layerBox(board, StLayerPasteBottom);
  // A side without paste data has nothing that could lie outside, so it passes; the same holds for
  // the keep-in area below.
  f.TopInsideFrame = empty(pasteTop) || surrounds(cutting, pasteTop);
  f.BotInsideFrame = empty(pasteBot) || surrounds(cutting, pasteBot);
  if (TQelLayerItem* keepIn = board ? StencilLayer(*board, StLayerKeepIn) : nullptr) {
    f.HasKeepIn = true;
    const TQelBox k = keepIn->CalculateBoundingBox(true);
    f.TopInsideKeepIn = empty(pasteTop) || surrounds(k, pasteTop);
    f.BotInsideKeepIn = empty(pasteBot) || surrounds(k, pasteBot);
  }
  f.ProductMode = d.hasProduct;

  // The flags go in as a copy that the check may change, so that it knows which warnings were
  // already given.
  StencilWarnedFlags warned{d.fWarnedNoMirror, d.fWarnedBoardOverlap, d.fWarnedFiducials};
  const StencilCheckResult check = CheckBeforePublish(
      f, warned, [](const QString& Caption, const QString& Text, const QStringList& Buttons) {
        return ShowMsg(
            Text,
            // The questions about the data and the frame are confirmations; the others inform.
            Caption.startsWith(QLatin1String("Data ")) ? MsgKind::Confirm : MsgKind::Information,
            Buttons, false, Caption);
      });
  // Written back before the result is looked at, so the flags are kept even when the user breaks
  // off at this point.
  d.fWarnedNoMirror = warned.NoMirror;
  d.fWarnedBoardOverlap = warned.BoardOverlap;
  d.fWarnedFiducials = warned.Fiducials;
  if (check.Result == QLatin1String("-1")) {
    // The check can name the panel where the matter is to be settled; that panel is opened and its
    // action ticked before the run ends.
    if (check.Panel > 0) {
      InsertPanelExecute(check.Panel);
      if (QAction* a = panelAction(check.Panel)) a->setChecked(true);
    }
    return check.Result;
  }
  // Results 1 and 2 let the run continue. Any other text goes back to btnPublishClick.
  if (check.Result != QLatin1String("1") && check.Result != QLatin1String("2")) return check.Result;

  // The owner.
  const StencilFrameTextValues values = d.GetFrameTextValues();
  QString company = d.fCompName;
  int32_t ownerId = 0;
  StencilUserRights rights;
  rights.AllowOffice = d.allowOffice;
  // Without a server connection the user's company id is 0.
  rights.UserBrvCoID = fAccess ? fAccess->UserBrvCoID() : 0;
  if (!SelectStencilProductOwner(company, ownerId, values.Number, values.ProductName, rights))
    return QStringLiteral("Error in selecting company.");

  // The records and the publish information.
  StencilProductFacts top;
  top.ProductMode = d.hasProduct;
  top.BoardNr = d.productNr;
  top.Joined = c.joinTopBottom;
  top.EtchFidsBothSides = w.etchFidsBothSides;
  top.GlobalAdjust = d.fGlobalAdjust;
  top.ThicknessTag = w.thicknessTag;
  top.TypeIndex = w.typeIndex;
  top.StencilThickness = d.fStencilThickness;
  top.SizeXText = w.sizeX;
  top.SizeYText = w.sizeY;
  top.Coated = w.coated;
  top.Polish = w.polish;
  top.ProtectFrame = w.protect;
  // Copied at this point on purpose: what both sides share is set above, what differs is set
  // below. A shared value assigned to top after this line would not reach bottom.
  StencilProductFacts bottom = top;
  top.Top = true;
  top.Name = c.idTopName;
  top.Article = c.idTopArticle;
  top.Description = c.idTopDescription;
  bottom.Top = false;
  bottom.Name = c.idBotName;
  bottom.Article = c.idBotArticle;
  bottom.Description = c.idBotDescription;

  StencilPublishInfoFacts info;
  info.ProductMode = d.hasProduct;
  info.BoardNr = d.productNr;
  info.TopPasteFile = d.fTopPasteFN;
  info.BotPasteFile = d.fBotPasteFN;
  info.BuildNumber = GetBuildNumberText();
  info.Now = currentDateTime();
  info.GlobalAdjust = d.fGlobalAdjust;
  info.AdjustByCopper = d.fGlobalAdjustCu;
  info.FrameChosen = w.frame != nullptr;
  info.FrameId = w.frameId;
  if (w.frame) {
    info.FrameName = w.frame->Name();
    // Office users get the company stored with the frame, other users their own company name.
    info.FrameCustomer = d.allowOffice ? w.frame->CompanyName() : d.fCompName;
    info.LicensedFrame = w.frame->LicensedFrame();
  }
  info.SizeXText = w.sizeX;
  info.SizeYText = w.sizeY;
  info.FrameRotation = d.fFrameRotate;
  info.CornerRadius = c.cornerRadiusUm;
  info.ThicknessText = w.thicknessText;
  const StencilPlacementSettings placement = d.PlacementSettings();
  info.PlaceCenter = placement.center;
  info.ByBoardOutline = placement.byBoard;
  info.OffsetXmm = placement.offsetXMm;
  info.OffsetYmm = placement.offsetYMm;
  info.SameLocation = placement.sameLocation;
  info.DualHorizontal = placement.horizontal;
  info.Swapped = placement.swap;
  info.SpacingMm = placement.spacingMm;
  info.EdgeOffsetXmm = placement.frameXMm;
  info.EdgeOffsetTopmm = placement.frameTopMm;
  info.EdgeOffsetBotmm = placement.frameBottomMm;
  info.ToFarthestEdge = placement.farthest;
  info.WarnFiducials = f.WarnFiducials;
  // Taken after the check, so the information records the warnings given in this run as well.
  info.Warned = warned;
  info.WarnedReduction = d.fWarnedPotentialReductionError;
  // No mirroring without the bottom mirror tick. With it, vertical alone gives mirYaxis;
  // horizontal alone, both or neither give mirXaxis.
  info.Mirror = !c.mirrorBottomChecked                    ? mirNone
                : w.mirrorVertical && !w.mirrorHorizontal ? mirYaxis
                                                          : mirXaxis;
  info.ScriptText = d.fScriptTxt;

  // The server, and the copy's frame texts with the new number.
  std::unique_ptr<TdmBrowserZIV> browser =
      fAccess ? std::make_unique<TdmBrowserZIV>(*fAccess) : nullptr;
  // The callbacks hold references to local variables, so this object must not outlive the call.
  // Without a connection the product lookup answers 0, while drawing a number and uploading throw.
  StencilPublishServer server;
  server.numbering.productId = [&browser](const QString& Nr) {
    return browser ? browser->GetProductId(Nr) : 0;
  };
  server.numbering.nextSequence5 = [&browser]() -> int32_t {
    if (!browser) throw Exception(QStringLiteral("No connection to the server."));
    return browser->GetSeqNumber(5);
  };
  server.publish = [&browser](const QString& NVPs, int32_t Owner, QIODevice& Zip) -> int32_t {
    if (!browser) throw Exception(QStringLiteral("No connection to the server."));
    return browser->PublishProduct(NVPs, Owner, &Zip, {});
  };
  server.frameTexts = [&d, values](TQelBoard& Copy, bool Top, const QString& Number) {
    // The designer places its texts on its own board; for the copy it is pointed there a moment.
    TQelBoard* own = d.StencilBoard;
    // The guard is created before the board is switched, so the designer gets its own board back
    // even when placing the texts throws. Otherwise it would go on pointing at the copy.
    const auto back = qScopeGuard([&d, own] { d.StencilBoard = own; });
    d.StencilBoard = &Copy;
    d.ReplaceFixedFrameTexts(Top, Number, true,
                             Top ? d.controls.idTopDescription : d.controls.idBotDescription,
                             values.PasteSide, values.Thickness, QString());
  };
  // For office users each reported number goes to the clipboard; for others the callback stays
  // unset.
  if (d.allowOffice)
    server.numberReady = [](const QString& Number) {
      if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(Number);
    };

  const bool topChecked = f.TopChecked, botChecked = f.BotChecked;
  // Both pointers are dereferenced in the next call, so the run ends here when either is null.
  if (!board || !d.fSelectList) return QStringLiteral("No data is found for top stencil.");
  const StencilRunResult run =
      PublishStencilRun(*board, *d.fSelectList, topChecked, botChecked, top, bottom, info, d.fisPT,
                        d.fisPB, w.frameId, ownerId, server);
  // The numbers are recorded before the error is tested. If the top is published and the bottom
  // fails, the top's number is kept and fPublished is set all the same.
  fPublishedNumbers += run.published;
  if (!run.lastNumber.isEmpty()) {
    d.fMRPProdNr = run.lastNumber;
    fPublished = true;
  }
  if (!run.error.isEmpty()) {
    // A side published before the failure stays published: the user hears of it, and Execute
    // returns it.
    QString message = run.error;
    if (!run.published.isEmpty())
      message += QStringLiteral("\r\n\r\nPublished before the error: ") +
                 run.published.join(QStringLiteral(", ")) + QLatin1Char('.');
    ShowMsg(message, MsgKind::Error);
    // The message has been shown, and -1 keeps btnPublishClick from showing a second one.
    return QStringLiteral("-1");
  }

  const StencilPublishOutcome& out = run.outcome;
  d.SetProductChanged(out.Unsaved);
  ShowMsg(out.Message, MsgKind::Information);
  // The stencils are on the server by now: what fails in the offers that follow is told of, and
  // publishing ends as done.
  const auto toldOfFailure = [](const std::function<void()>& Offer) {
    try {
      Offer();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  };
  if (OfferScriptOnPublish(
          !d.fScriptTxt.isEmpty(),
          d.readSetting ? d.readSetting(QStringLiteral("AskForScriptOnPublish")) : QString())) {
    bool ticked = false;
    MessageRequest ask;
    ask.caption = QStringLiteral("Create stencil script from current product?");
    ask.text = out.ScriptQuestion;
    ask.footer = QStringLiteral(
        "If you create a script, the next time you create a stencil you can run the script to "
        "create a stencil product with "
        "the same settings. Notice: Fiducials can not be selected from scripts. You can go to the "
        "Script Manager to edit the "
        "script");
    ask.kind = MsgKind::Information;
    ask.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
    ask.verificationText = QStringLiteral("Do not show this message again");
    // The dialog writes the tick through this pointer, so the variable has to live until ShowMsg
    // returns.
    ask.verificationChecked = &ticked;
    if (ShowMsg(ask) == mrFirstCommand)
      toldOfFailure([this] {
        if (!SaveSettingsAsScript().isEmpty()) BuildScriptMenu();
      });
    // The tick is stored whatever the answer was: someone who chooses No and ticks the box has the
    // setting written as 0 too. The next publish hands that value to OfferScriptOnPublish.
    if (ticked && d.writeSetting)
      d.writeSetting(QStringLiteral("AskForScriptOnPublish"), QStringLiteral("0"));
  }
  // The question comes last in this chain, so it is not asked without a chosen frame or when
  // OfferFrameForLibrary declines.
  if (w.frame && OfferFrameForLibrary(true, w.frameId, w.frame->StoredLocal()) &&
      AskYesNo(QStringLiteral("You are publishing a solder paste stencil product based on a "
                              "generic frame. Do you want to add "
                              "the specified frame to your own frame library?")))
    toldOfFailure([this] { AddFrameToLibrary(); });
  return out.Result;
}

// Stores the current frame in a library and returns true when an id above 0 comes back. A missing
// board, frame layer or text list, a cancelled owner selection and a missing connection all give
// false.
bool TfrmStencilCreator::AddFrameToLibrary() {
  CreatorDesigner& d = *fDesigner;
  if (!d.StencilBoard || !StencilLayer(*d.StencilBoard, StLayerFrame) || !d.fTextList) return false;
  StencilFrameLibraryFacts facts;
  facts.SizeXText = d.sizeXText;
  // The designer's size is the default, and a field that is not blank replaces it.
  if (auto* e = findChild<QLineEdit*>(QStringLiteral("edtSizeX")); e && !e->text().trimmed().isEmpty())
    facts.SizeXText = e->text();
  facts.SizeYText = d.sizeYText;
  if (auto* e = findChild<QLineEdit*>(QStringLiteral("edtSizeY")); e && !e->text().trimmed().isEmpty())
    facts.SizeYText = e->text();
  // Office users choose the company that gets the frame. For others it is their own company, or 0
  // without a connection.
  if (d.allowOffice) {
    QString company;
    int32_t owner = 0;
    const StencilFrameTextValues values = d.GetFrameTextValues();
    if (!SelectStencilProductOwner(company, owner, values.Number, values.ProductName,
                                   {true, fAccess ? fAccess->UserBrvCoID() : 0}))
      return false;
    facts.OwnerId = owner;
  } else {
    facts.OwnerId = fAccess ? fAccess->UserBrvCoID() : 0;
  }
  readControls();
  facts.Adjustment = d.controls.adjustValue;
  // Index 0 means that no thickness is chosen, so its caption must not be stored as one.
  facts.ThicknessText = cbThickness->currentIndex() > 0 ? cbThickness->currentText() : QString();
  facts.FrameMove = d.fFrameMove;
  // Name carries the suggestion in and the answer out. The validator trims before testing, so
  // three spaces are refused like an empty entry.
  const auto ask = [](QString& Name) {
    TextRequest request;
    request.caption = QStringLiteral("Enter frame name");
    request.prompt = QStringLiteral("Please select a name for your new stencil frame.");
    request.value = Name;
    request.validator = [](const QString& Text, QString& Message) {
      if (!Text.trimmed().isEmpty()) return true;
      Message = QStringLiteral("You must enter a name!");
      return false;
    };
    return InputQuery(request, Name);
  };
  std::unique_ptr<TdmBrowserZIV> browser =
      fAccess ? std::make_unique<TdmBrowserZIV>(*fAccess) : nullptr;
  const int32_t id =
      AddStencilFrameToLibrary(*d.StencilBoard, *d.fTextList, facts, ask,
                               [&browser](const TZivStencilFrame& Record, QIODevice& Gerber) {
                                 // Without a connection the answer is 0, which the return below
                                 // turns into false.
                                 return browser ? browser->PostStencilFrame(Record, Gerber) : 0;
                               });
  return id > 0;
}
