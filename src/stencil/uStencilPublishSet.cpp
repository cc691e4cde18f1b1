/*
 * Holds the decisions and texts around publishing a stencil, working on facts passed in and
 * reaching the server and the user through callbacks. CheckBeforePublish decides whether
 * publishing may go on and notes which warnings came up; BuildPublishInfo later writes such flags
 * into the information text together with the operation log. CreateStencilProduct fills the
 * product record and obtains its number, possibly drawing one from the server's sequence. When the
 * run is over, StencilPublishMessages words the result from the numbers obtained. No board is
 * touched here, so the facts must already describe the stencil being published.
 */
#include "stencil/uStencilPublishSet.h"

#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The questions name the tool panels by their titles ("Placement", "Shape manipulation"), which the
// user sees above the panel. The fiducial questions say "Fiducials tab", the caption of that
// panel's command.
QString placementButton() {
  return QStringLiteral("&Yes, specify mirroring\r\nGo to the \"Placement tab\" to specify mirroring.");
}

// The switch has no default, which lets compilers warn when a new mode is left out. smNone and
// values outside the enumeration share the final return.
QString selectModeText(TSelectMode Mode) {
  switch (Mode) {
    case smSelect: return QStringLiteral("Select");
    case smSelectSimilar: return QStringLiteral("SelectSimilar");
    case smSelectAdd: return QStringLiteral("SelectAdd");
    case smSelectSub: return QStringLiteral("SelectSub");
    case smSelectOne: return QStringLiteral("SelectOne");
    case smNone: break;
  }
  return QStringLiteral("None");
}

}  // namespace

// Joined outranks Top: a joined stencil gets "p" whichever side its facts name.
QString StencilSuffix(bool Joined, bool Top) {
  if (Joined) return QStringLiteral("p");
  return Top ? QStringLiteral("pt") : QStringLiteral("pb");
}

// Packs thickness and type into one ID: tag 150 with type 2 gives 20150, and type 0 or a negative
// index leaves 150. Tags have to stay below 10000, or two combinations could give the same ID.
int32_t StencilStyleId(int32_t ThicknessTag, int TypeIndex) { return ThicknessTag + (TypeIndex > 0 ? TypeIndex * 10000 : 0); }

// Prefers the board's own number and falls back to a drawn one. For board 12345 and suffix "pt"
// the result is "12345pt" while the server knows no such product. If it is taken, or the stencil
// is made from files, the sequence supplies the base, say 67890, giving "67890pt". Base keeps a
// drawn number, so a second call with the same variable would give "67890pb" without drawing
// again. It stays untouched when the board's number is used.
QString NewStencilNumber(bool ProductMode, const QString& BoardNr, const QString& Suffix, QString& Base,
                         const StencilNumbering& Server) {
  if (ProductMode && !BoardNr.isEmpty() && Server.productId(BoardNr + Suffix) <= 0) return BoardNr + Suffix;
  if (Base.isEmpty()) Base = QString::number(Server.nextSequence5());
  return Base + Suffix;
}

void CreateStencilProduct(TtrnProduct& Product, const StencilProductFacts& Facts, QString& Base,
                          const StencilNumbering& Server) {
  const QString suffix = StencilSuffix(Facts.Joined, Facts.Top);
  Product.SetProdID(0);
  Product.SetBasedOn(Facts.ProductMode ? Facts.BoardNr : QString());
  // This call can use up a number from the server's sequence, so the function should run once for
  // each product, after the checks that could still refuse it.
  Product.SetProdNr(NewStencilNumber(Facts.ProductMode, Facts.BoardNr, suffix, Base, Server));
  Product.SetName(Facts.Name);
  Product.SetArticle(Facts.Article);
  Product.SetDescription(Facts.Description);
  // Trimmed so that a field of mere spaces counts as no fiducials and cannot switch on etching
  // from both sides below.
  const QString fids = Facts.FiducialDCodes.trimmed();
  Product.SetFiducials(fids);
  Product.SetFidSide(!fids.isEmpty() && Facts.EtchFidsBothSides);
  // Holes, steps and the fiducial fields are provisional in a publishing run: PublishStencilSide
  // replaces them with values counted on its copy of the board.
  Product.SetHoles(Facts.Holes);
  Product.SetSteps(Facts.Steps);
  Product.SetReduction(Facts.GlobalAdjust);
  Product.SetStyleID(StencilStyleId(Facts.ThicknessTag, Facts.TypeIndex));
  Product.SetStyleName(QString::number(Facts.StencilThickness));
  // An unreadable size field gives 0, which the checks before publishing have already refused.
  double sizeX = 0, sizeY = 0;
  ReadStencilSizeMm(Facts.SizeXText, sizeX);
  ReadStencilSizeMm(Facts.SizeYText, sizeY);
  Product.SetSizeX(static_cast<float>(sizeX));
  Product.SetSizeY(static_cast<float>(sizeY));
  // Joined is tested before Top for the same reason as in StencilSuffix: the facts of a joined
  // stencil may also have Top set.
  Product.SetLayer(Facts.Joined ? QStringLiteral("Both") : Facts.Top ? QStringLiteral("Top") : QStringLiteral("Bottom"));
  Product.SetCoated(Facts.Coated);
  Product.SetPolish(Facts.Polish);
  Product.SetProtectFrame(Facts.ProtectFrame);
}

// The result's text carries the verdict. "1" (from a product) or "2" (from files) means go on,
// "-1" means the user went back, with the panel to open or 0 for none, and other text is an error
// to show. Ask answers 100 for the first button and 101 for the second. Flags in Warned are set
// here but not cleared, so a caller wanting a fresh record must reset them.
StencilCheckResult CheckBeforePublish(const StencilPublishFacts& F, StencilWarnedFlags& Warned, const StencilAsk& Ask) {
  auto fail = [](const QString& Text) { return StencilCheckResult{Text, 0}; };
  const StencilCheckResult back = {QStringLiteral("-1"), 0};
  auto backTo = [](int Panel) { return StencilCheckResult{QStringLiteral("-1"), Panel}; };

  if (!F.TopChecked && !F.BotChecked) return fail(QStringLiteral("No stencil selected - check off top and/or bottom stencil"));
  if ((F.TopChecked && F.TopName.trimmed().isEmpty()) || (F.BotChecked && F.BotName.trimmed().isEmpty()))
    return fail(QStringLiteral("Write a name for the stencil product"));
  // Refuses when there is neither a chosen frame nor a frame layer. A chosen frame whose layer is
  // absent passes here and is refused further down, after the general questions.
  if (!F.FrameChosen && !F.HasFrameLayer) return fail(QStringLiteral("No frame selected"));
  if (!F.SizeValid) return fail(QStringLiteral("Frame size not specified correctly"));
  if (F.ThicknessTag <= 0) return fail(QStringLiteral("No thickness chosen for stencil"));
  if (F.DataTooLarge)
    return fail(QStringLiteral(
        "Data size exceeds the maximum size allowed. Please move the data or contact your sales office for support."));

  const QString mirrorCaption = QStringLiteral("Specify mirroring of bottom data?");
  if (F.BotChecked && !F.MirrorBottom) {
    // Set before the question is asked, so it records that the warning was shown, whatever the
    // answer.
    Warned.NoMirror = true;
    if (Ask(mirrorCaption,
            QStringLiteral("Paste data for bottom side is not mirrored. Typically, bottom side data should mirrored "
                           "horizontally.\r\nDo you wish to abort publishing so that you can specify mirroring?"),
            {placementButton(), QStringLiteral("&No, no mirroring\r\nContinue publish without mirroring the data.")}) == 100)
      return backTo(StPanelPlacement);
  }
  // Here the second button goes back, so the test is for 101. Any other answer, including one that
  // is neither button, continues.
  if (F.CheckConfiguredAdjustment && F.ConfiguredAdjustment != F.GlobalAdjust) {
    QString text = QStringLiteral("In settings, the global adjustment is set to @set%. The actual adjustment is @act%. Continue?");
    text.replace(QStringLiteral("@set"), QString::number(F.ConfiguredAdjustment), Qt::CaseInsensitive);
    text.replace(QStringLiteral("@act"), QString::number(F.GlobalAdjust), Qt::CaseInsensitive);
    if (Ask(QStringLiteral("Adjustment of pads?"), text,
            {QStringLiteral("&Yes, the selected is correct\r\nContinue"),
             QStringLiteral(
                 "&No, change the adjustment\r\nGo to the \"Shape manipulations tab\" and set the global or "
                 "local adjustment.")}) == 101)
      return backTo(StPanelReduction);
  }
  // Equal flags mean that neither direction or both are set, and the bottom needs exactly one.
  // There is a single button, so the answer is ignored and the user goes back in any case.
  if (F.BotChecked && F.MirrorBottom && F.MirrorHorizontal == F.MirrorVertical) {
    Ask(mirrorCaption,
        QStringLiteral("Paste data for bottom side set to be mirrored, but the direction of the "
                       "mirroring is not chosen."),
        {QStringLiteral("&Yes, specify mirroring\r\nGo to the \"Placement tab\" to specify mirroring. "
                        "(Or un-check the "
                        "mirror option)")});
    return backTo(StPanelPlacement);
  }
  // BoardOverlap is set only once the user has continued, unlike the mirroring flag, because the
  // information text says that the position was accepted.
  if (F.IndividualLocation && !F.ContoursSeparate) {
    if (Ask(QStringLiteral("Board overlap?"),
            QStringLiteral("It seems like the pasta data or the contours of top and bottom is "
                           "overlapping. Continue?"),
            {QStringLiteral("&Yes, change positioning\r\nGo to the \"Placement tab\" to change the "
                            "position of the data."),
             QStringLiteral("&No\r\nThe position is fine.")}) == 100)
      return backTo(StPanelPlacement);
    Warned.BoardOverlap = true;
  }
  if (!F.HasFrameLayer) return fail(QStringLiteral("No file found for the stencil frame."));

  // The top's questions come first, and an answer that goes back ends the check before the bottom
  // is looked at. An unchecked side is skipped, so its lack of data is no error.
  for (const bool top : {true, false}) {
    if (!(top ? F.TopChecked : F.BotChecked)) continue;
    const QString side = top ? QStringLiteral("top") : QStringLiteral("bottom");
    if (!(top ? F.HasTopData : F.HasBotData)) return fail(QStringLiteral("No data is found for %1 stencil.").arg(side));
    if (F.WarnFiducials && (top ? F.TopFiducialCandidates : F.BotFiducialCandidates)) {
      Warned.Fiducials = true;
      const QString text = top ? QStringLiteral(
                                     "There has been found openings which can be fiducials in "
                                     "stencil top layer.\r\nDo you wish "
                                     "to select them as fiducials, before publishing?")
                               : QStringLiteral(
                                     "There has been found openings which can be fiducials in "
                                     "stencil bottom layer.\r\nDo you "
                                     "wish to select them as fiducials, before publishing? (Click "
                                     "Yes and go to the \"Fiducials "
                                     "tab\".)");
      if (Ask(QStringLiteral("Specify fiducials?"), text,
              {QStringLiteral(
                   "&Yes, specify fiducials\r\nGo to the \"Fiducials tab\" to specify fiducials."),
               QStringLiteral(
                   "&No\r\nThe possible fiducials must be cut like normal stencil openings.")}) ==
          100)
        return backTo(StPanelFiducials);
    }
    // The frame question names the top data for either side; users know the text.
    if (!(top ? F.TopInsideFrame : F.BotInsideFrame) &&
        Ask(QStringLiteral("Data extends the stencil frame"),
            QStringLiteral("The paste top data extends the stencil frame. Are you sure you wish to continue?"),
            {QStringLiteral("&Yes\r\nI accept that the data is outside the stencil frame - even though this is not common."),
             QStringLiteral("&No\r\nI will move the data or select a bigger frame.")}) != 100)
      return back;
    // Asked just for frames that have a keep-in area. As with the frame question above, anything
    // but the first button stops publishing, so a dismissed dialog does not count as consent. This
    // one also opens the placement panel.
    if (F.HasKeepIn && !(top ? F.TopInsideKeepIn : F.BotInsideKeepIn) &&
        Ask(top ? QStringLiteral("Data is outside the keep-in area") : QStringLiteral("Data extends the stencil frame"),
            QStringLiteral("The paste %1 data extends the keep-in area. Are you sure you wish to continue?").arg(side),
            {QStringLiteral("&Yes\r\nI accept that the data extends the keep-in area - even though this is not common."),
             QStringLiteral("&No\r\nI will move the data.")}) != 100)
      return backTo(StPanelPlacement);
  }
  return {F.ProductMode ? QStringLiteral("1") : QStringLiteral("2"), 0};
}

// Each line is numbered by its entry's position in the log, so skipped entries leave gaps that
// show something was there.
QStringList StencilOperationLog(const TStencilSelectionList& Log) {
  QStringList lines;
  // Numbers are padded to the width of the largest: with 12 entries the third line starts with
  // "03".
  const int digits = static_cast<int>(QString::number(Log.Count()).size());
  // Box coordinates are in nanometres: 1500000 is written as 1.50, with the user's decimal
  // separator.
  auto mm = [](int32_t Nm) { return FormatFloat(QStringLiteral("0.00"), Nm / 1000000.0, userFormat()); };
  for (int i = 0; i < Log.Count(); ++i) {
    const TStencilSelection& e = *Log[i];
    const TQelBox& b = e.fBox;
    const QString tail = QStringLiteral(". Select mode: ") + selectModeText(e.fSelectionMode) + QStringLiteral(". Layer: ") + e.fLayer;
    // The start is the west and south corner, the end the east and north one.
    const QString corners = mm(b.W) + QStringLiteral(" x ") + mm(b.S) + QStringLiteral(" end: ") + mm(b.E) + QStringLiteral("x ") + mm(b.N) + tail;
    const QString& t = e.fSelectType;
    QString line;
    if (t == QLatin1String("FiducialTop")) line = QStringLiteral("Fiducial top box at, start:    ") + corners;
    else if (t == QLatin1String("Reduction"))
      line = QStringLiteral("Selected Reduction: ") + QString::number(e.fReduction) + QStringLiteral(". Box start: ") + mm(b.W) +
             QStringLiteral(" x ") + mm(b.S) + QStringLiteral(" End: ") + mm(b.E) + QStringLiteral(" x ") + mm(b.N) + tail;
    else if (t == QLatin1String("Text"))
      line = QStringLiteral("Text placed at: ") + mm(static_cast<int32_t>((int64_t(b.W) + b.E) / 2)) + QStringLiteral("x") +
             mm(static_cast<int32_t>((int64_t(b.S) + b.N) / 2)) + tail;
    else if (t == QLatin1String("DeleteAuto")) line = QStringLiteral("DeleteAuto objects box at, start:    ") + corners;
    else if (t == QLatin1String("Delete")) line = QStringLiteral("Delete objects box at, start:    ") + corners;
    else if (t == QLatin1String("Split"))
      line = QStringLiteral("Split objects box at, start:    ") + corners + QStringLiteral(". Split details: ") + e.fDescription;
    else if (t == QLatin1String("EtchArea")) line = QStringLiteral("Etch Area objects box at, start:    ") + corners;
    else if (t == QLatin1String("EtchDelete")) line = QStringLiteral("Delete Etch Area objects box at, start:    ") + corners + QStringLiteral(".");
    else continue;  // other entries keep their number but write nothing
    // The line is appended after arg() has run, so a percent sign in a split description or layer
    // name is not taken for a placeholder.
    lines << QStringLiteral("%1 ").arg(i + 1, digits, 10, QLatin1Char('0')) + line;
  }
  return lines;
}

// Builds the text that BuildStencilPublishZip stores as "StencilPublishInfo.txt". The lines come
// in a fixed order, and optional ones are left out rather than written empty.
QString BuildPublishInfo(const StencilPublishInfoFacts& F, const TStencilSelectionList& Log) {
  // People read this text (nothing parses it): its numbers, date and time are in the user's formats.
  const UserFormatSettings& user = userFormat();
  auto num = [&user](double V) { return FormatFloat(QStringLiteral("0.00"), V, user); };
  QStringList s;
  if (F.ProductMode) s << QStringLiteral("Stencil created based on PCB product number: ") + F.BoardNr;
  else s << QStringLiteral("Stencil created based on files. FileName(s): ") + F.TopPasteFile + QLatin1Char(' ') + F.BotPasteFile;
  s << QStringLiteral("Current Tarnis build number: ") + F.BuildNumber;
  s << QStringLiteral("Date: ") + DateToStr(F.Now.date(), user) + QStringLiteral(", time: ") +
           FormatDateTime(user.ShortTimeFormat, F.Now, user);
  // Name, article and description all under "Board Name: ": the information file keeps the
  // layout its receivers know.
  for (const QString* v : {&F.Name, &F.Article, &F.Description}) s << QStringLiteral("Board Name: ") + *v;
  if (F.Joined) s << QStringLiteral("Top and bottom data on same stencil.");
  QString adjust = QStringLiteral("Overall reduction: ") + QString::number(F.GlobalAdjust);
  // The reference for the adjustment is named when there is one; with 0 the line ends after the
  // number.
  if (F.GlobalAdjust != 0)
    adjust += F.AdjustByCopper ? QStringLiteral(". Adjusted with copper as reference.")
                               : QStringLiteral(". Adjusted with original paste as reference.");
  s << adjust;
  // Name and customer go into one arg() call, which fills both places at once. Chained calls would
  // let a "%3" inside the frame's name swallow the customer.
  if (F.FrameChosen)
    s << QStringLiteral("Stencil frame ID, name & customer: %1, %2, %3").arg(F.FrameId).arg(F.FrameName, F.FrameCustomer);
  else s << QStringLiteral("Frame chosen from layer");
  // Sizes are written as the user typed them, not as the values parsed for the product record.
  s << QStringLiteral("Stencil frame size X: ") + F.SizeXText + QStringLiteral(" Y: ") + F.SizeYText;
  s << QStringLiteral("Stencil frame rotation: ") + QString::number(F.FrameRotation);
  s << QStringLiteral("Corner radius: ") + QString::number(F.CornerRadius);
  s << QStringLiteral("Stencil thickness: ") + F.ThicknessText;
  if (F.LicensedFrame) s << QStringLiteral("Licensed Frame.");
  // A joined stencil is published with Top set, so its fiducials and apertures appear under the
  // top side even though the aperture count includes the bottom's.
  s << (F.Top ? QStringLiteral("Fiducial-dcodes on top side: ") : QStringLiteral("Fiducial-dcodes on bottom side: ")) + F.FiducialDCodes;
  s << (F.Top ? QStringLiteral("Apertures top side: ") : QStringLiteral("Apertures bottom side: ")) + QString::number(F.Apertures);
  const QString swapped = QStringLiteral("Position of top/bottom or left/right is swapped.");
  // Centred data is described by its offset from the centre and the spacing between the sides,
  // edge placement by distances from the frame edge. The two branches use different offset fields,
  // so a new placement value has to be added to the branch it belongs to.
  if (F.PlaceCenter) {
    s << QStringLiteral("Data positioned in center of frame");
    s << QStringLiteral("Stencil placement off-set by ") + (F.ByBoardOutline ? QStringLiteral("board outline") : QStringLiteral("paste data")) +
             QStringLiteral(": x: ") + num(F.OffsetXmm) + QStringLiteral("; y: ") + num(F.OffsetYmm);
    if (!F.SameLocation) {
      s << QStringLiteral("Top and bottom data at different locations");
      s << (F.DualHorizontal ? QStringLiteral("Placed horizontally with spacing: ") : QStringLiteral("Placed vertically with spacing: ")) +
               num(F.SpacingMm);
      if (F.Swapped) s << swapped;
    } else {
      s << QStringLiteral("Top and bottom in same location");
    }
  } else {
    s << QStringLiteral("Data positioned by Frame edge");
    s << (F.SameLocation ? QStringLiteral("Top and bottom in same location") : QStringLiteral("Top and bottom data at different locations"));
    s << (F.DualHorizontal ? QStringLiteral("Horizontal positioning.") : QStringLiteral("Vertical positioning."));
    s << QStringLiteral("Offset from center: ") + num(F.EdgeOffsetXmm);
    s << QStringLiteral("Offset from primary side: ") + num(F.EdgeOffsetTopmm);
    // With both sides at the same location there is no second distance to report.
    if (!F.SameLocation) s << QStringLiteral("Offset from secondary side: ") + num(F.EdgeOffsetBotmm);
    s << (F.ToFarthestEdge ? QStringLiteral("Offset from frame edge to farthest board edge")
                           : QStringLiteral("Offset from frame edge to nearest board edge"));
    if (F.Swapped) s << swapped;
  }
  s << (F.WarnFiducials ? QStringLiteral("Warning for possible fiducials enabled.") : QStringLiteral("Warning for possible fiducials DISABLED."));
  // These lines report what happened during the checks, so F.Warned should be the flags that
  // CheckBeforePublish filled for this same publishing.
  if (F.Warned.Fiducials) s << QStringLiteral("User warned for possible fiducials.");
  if (F.WarnedReduction) s << QStringLiteral("User warned for possible reduction errors");
  if (F.Mirror == mirXaxis) s << QStringLiteral("Mirroring of bottom data horizontally.");
  else if (F.Mirror == mirYaxis) s << QStringLiteral("Mirroring of bottom data vertically.");
  else s << QStringLiteral("Mirroring of data is not selected");
  if (F.Warned.NoMirror) s << QStringLiteral("User warned for no mirroring selected.");
  if (F.Warned.BoardOverlap) s << QStringLiteral("User warned for overlap of board position but accepted the position.");
  // The script begins on a line of its own and is copied in unchanged, with whatever line breaks
  // it contains.
  if (!F.ScriptText.isEmpty()) s << QStringLiteral("Stencil script used: ") + CRLF + F.ScriptText;
  s << StencilOperationLog(Log);
  // CRLF stands between the lines, not after the last one.
  return s.join(CRLF);
}

// With both sides checked the result stays "0". With one side checked while both have data, it
// becomes "1" and Unsaved is set, since the other side's stencil has not been published in this
// run.
StencilPublishOutcome StencilPublishMessages(bool TopChecked, bool BotChecked, bool Joined, bool TopHasData,
                                             bool BotHasData, const QString& TopNr, const QString& BotNr) {
  StencilPublishOutcome o;
  o.Result = QStringLiteral("0");
  o.ScriptQuestion = QStringLiteral("Do you want to create a stencil script based on the settings for the recently published stencil?");
  if (TopChecked && BotChecked) {
    if (Joined) {
      o.Message = QStringLiteral("New stencil product created with top and bottom on same side: ") + TopNr + QLatin1Char('.');
      // A joined run publishes a single product under the top's number; BotNr is empty then.
      o.LastNumber = TopNr;
    } else {
      o.Message = QStringLiteral("Two new stencil products created: ") + TopNr + QStringLiteral(" and ") + BotNr + QLatin1Char('.');
      o.ScriptQuestion = QStringLiteral("Do you want to create a stencil script based on the settings for the recently published stencils?");
      // The bottom is published after the top, so its number is the last one.
      o.LastNumber = BotNr;
    }
    return o;
  }
  if (TopChecked) {
    o.Message = QStringLiteral("New stencil product created for top side: ") + TopNr + QLatin1Char('.');
    o.LastNumber = TopNr;
  } else {
    o.Message = QStringLiteral("New stencil product created for bottom: ") + BotNr + QLatin1Char('.');
    o.LastNumber = BotNr;
  }
  if (TopHasData && BotHasData) {
    o.Result = QStringLiteral("1");
    o.Unsaved = true;
  }
  return o;
}

// Frame IDs from 100 upwards are not offered: 99 qualifies if the frame was chosen and is not
// stored locally, 100 does not.
bool OfferFrameForLibrary(bool FrameChosen, int32_t FrameId, bool StoredLocal) { return FrameChosen && FrameId < 100 && !StoredLocal; }

bool OfferScriptOnPublish(bool ScriptApplied, const QString& AskSetting) {
  if (ScriptApplied) return false;
  const QString v = AskSetting.trimmed();
  // Asking is the default. An empty setting means yes, and so does any text other than "0" or
  // "false" in whatever case; even "no" leaves the question on.
  return v.isEmpty() || !(v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}
