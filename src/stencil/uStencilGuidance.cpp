// The info panel's guidance: one text per tool panel and mode, later conditions of a panel
// overriding earlier ones.
#include "stencil/uStencilModes.h"

namespace {

QString frameText(const GuidanceInputs& in) {
  QString t = in.hasProduct
                  ? QStringLiteral("<b>Create stencil from existing PCB.</b> <br>Select a frame for your stencil(s) in the list, "
                                   "or go to the Frame manager to add/edit frames")
                  : QStringLiteral("<b>Create stencil by importing gerber files.</b> <br>Use buttons to load/delete files for top "
                                   "and bottom stencil and outline of board (used to center data in frame by pcb)");
  // The two halves are exclusive: with a frame chosen, the text leads on to thickness, size or the
  // next step; without one, it explains how to get a frame.
  if (in.frameChosen) {
    t = QStringLiteral("<b>Proceed to next step to further specify your stencil product(s)</b>");
    // A licensed frame gets no request for a thickness, and neither does a chosen frame that is
    // not focused.
    if (in.frameFocused && !in.focusedFrameLicensed && in.stencilThickness <= 0)
      t = QStringLiteral("<b>Choose thickness for stencil.</b>");
    // Tested after the thickness, so a missing size is asked for first: a focused frame with ID 1,
    // no thickness and no valid size shows the size text, and the thickness text follows once the
    // size is valid.
    if (in.frameFocused && in.focusedFrameId < 100 && !in.frameSizeValid)
      t = QStringLiteral("<b>Type size for generic frame to see the frame on the screen.</b>");
  } else {
    t = QStringLiteral("<b>Select a frame for your stencil(s) in the frame list or select the frame from data.</b><br>"
                       "To edit the frames you have available in the list go to the Frame manager.");
    if (in.selectFromDataChecked)
      t = QStringLiteral("<b>Define a frame from existing data in a file.<br>Choose the active layer to select the frame "
                         "from and select the frame in the graphics screen.</b>");
    // Tested last, so a pressed button wins over the checked option. The layer has to be chosen
    // before the outline, and the text names whichever step is next.
    if (in.selectFromDataDown)
      t = in.frameLayerChosen
              ? QStringLiteral("<b>Select the outline that make up your frame in the graphics.</b>")
              : QStringLiteral("<b>Choose the active layer to select you frame data from in the dropdown box.</b>");
  }
  return t;
}

// Three independent tests follow the default text, and the last that holds decides.
QString placementText(const GuidanceInputs& in) {
  QString t = QStringLiteral("Select placement of stencil data in the frame and mirroring of bottom data.<br>You can place "
                             "top and bottom paste mask on the same stencil.<br><b>Please check that mirroring is chosen as "
                             "wanted.</b>");
  if (in.mode == gmMoveDataIndicatorText)
    t = QStringLiteral("<b>Move the text to a new location.</b> Note: when making changes of the positioning of the data, "
                       "the text will be moved back to default locations.");
  // Does not look at the mode, so it also replaces the text for moving the indicator text.
  if (in.placeFrameEdge)
    t = QStringLiteral("Position data according to frame edge. Select if top and bottom should be in the same or "
                       "different locations and if they should be on the same stencil.");
  // Centre placement alone keeps the text chosen so far; the distance between the sides only
  // matters when they have individual locations.
  if (in.placeCenter && in.individualLocation)
    t = QStringLiteral("Position data according to the center of the frame. <b>Select distance between the two sides</b>");
  return t;
}

// Joins texts only in gmNone, where findings are added to the basic advice. The selection mode and
// the two buttons replace the whole text, and any other mode with no button down gives an empty
// one.
QString fiducialText(const GuidanceInputs& in) {
  QString t;
  if (in.mode == gmNone) {
    t = QStringLiteral("<b>Select fiducials.</b> Usually 3 or 4 fiducials is the optimal amount of fiducials.<br>Use manual "
                       "selection to choose which pads must be cut as fiducials (only marked on the stencil).");
    // The case with both kinds of candidates must come first; after either single test it could
    // never be reached, and the user would hear of one kind only.
    if (in.inferredCandidates && in.panelCandidates)
      t += QStringLiteral("<br>There has been inserted fiducials by Tarnis Panel AND there might be fiducials on the "
                          "individual boards.<br>A good solution could be to <b>set the panel fiducials as fiducials, and "
                          "delete the others!</b>");
    else if (in.inferredCandidates)
      t += QStringLiteral("<br>There has been found pads that COULD be fiducials. Click the Show assumed fiducials "
                          "top/bottom to see the pads. You can automatically set the fiducials, delete them, or edit the "
                          "selection.");
    else if (in.panelCandidates)
      t += QStringLiteral("<br>Fiducials inserted by Tarnis Panel has been found. You can automatically set them as "
                          "fiducials or delete them.");
  }
  if (in.mode == gmSelectFiducials)
    t = QStringLiteral("Choose selection method and select the desired objects as fiducials.<b>Hold the mouse over the paste "
                       "top/bottom radiobuttons to see how many objects are selected as fiducials</b><br><b>Selected "
                       "fiducials will continue to be white, while the \"Select/view fiducials\" button is depressed.</b>");
  // The buttons count in every mode, so a pressed one also replaces the selection text above.
  if (in.inferredButtonDown)
    t = QStringLiteral("Openings that could be fiducials are how highlighted, (all round pads - diameter [0.8;1.2] mm). "
                       "Choose to:<br>Set all highlighted to fiducials<br>Delete all highlighted openings<br>Cut the "
                       "highlighted openings as normal holes<br>or edit the selection.");
  // With both buttons down, the panel's fiducials win because they are tested last.
  if (in.panelButtonDown)
    t = QStringLiteral("<b>Fiducials inserted by Tarnis Panel are now highlighted.</b> Choose to:<br>Set all highlighted to "
                       "fiducials<br>Delete all highlighted openings<br>Cut the highlighted openings as normal holes");
  return t;
}

// Needs nothing but the mode, unlike the other panels' functions, and gives an empty text for
// modes that do not belong to this panel.
QString splitText(TGraphicsMode m) {
  switch (m) {
    case gmNone:
      return QStringLiteral("<b>Edit shapes or select fiducials.<br>You can easily edit only width and/or height of selected "
                            "opening by selecting top or bottom in the Edit shapes width/height-section.</b>");
    case gmSplitFeatures:
      return QStringLiteral("Select one or several similar openings and break them into smaller openings for reduced amount "
                            "of solder paste on pad.");
    case gmShowPossCooling:
      return QStringLiteral("Square pads where the smallest side is larger then the length selected is now highlighted.");
    case gmEditWidthHeight:
      return QStringLiteral("Set a change in width/height as a percentage of the starting width/height. <b>Width is always "
                            "the shortest side of an opening.</b>");
    default: return {};
  }
}

// Picks a text by mode, then lets a missing stencil thickness replace it. A mode not named here
// gives an empty text as long as the thickness is set.
QString stepsText(const GuidanceInputs& in) {
  // Begins with its own line break, so it can be appended directly to a sentence. Being static, it
  // is built once, on first use.
  static const QString clearance = QStringLiteral(
      "<br><b>Notice: There must be at least 0.5 mm clearance between the region and any openings or other regions on the "
      "stencil.</b>");
  // Ends inside an open bold tag: whatever is appended must close it, as both uses below do.
  static const QString regions = QStringLiteral(
      "Define regions where the thickness differs from the overall stencil thickness. Choose stencil side and desired "
      "thickness for the region. You may define multiple regions, each with its own thickness.<br><b>");
  QString t;
  if (in.mode == gmNone)
    t = regions + QStringLiteral("Region thickness, stencil top/bottom and selection method.</b>");
  else if (in.mode == gmEtchThickness)
    t = QStringLiteral("Mark the region that is to have the specified thickness.") + clearance;
  else if (in.mode == gmEtchThicknessOver)
    t = QStringLiteral("Mark the openings you want etched lower. A rectangle around the openings with an oversize will be "
                       "added.") + clearance;
  else if (in.mode == gmEtchThicknessFixed)
    t = QStringLiteral("Set the fixed size opening and place it at desired location(s). ") + clearance;
  else if (in.mode == gmEtchDelete)
    t = in.regionListOnFirst
            ? QStringLiteral("<b>You must select the thickness for the region(s) you wish to remove. Please select a "
                             "thickness in the \"Region thickness\" list.</b>")
            : QStringLiteral("Select the region(s) you wish to remove.");
  // Stands outside the chain above, so it applies in every mode: even while deleting regions, a
  // thickness of 0 or less brings back the request for the total thickness.
  if (in.stencilThickness <= 0)
    t = regions + QStringLiteral("Choose total stencil thickness, region thickness, stencil top/bottom and selection "
                                 "method.</b>");
  return t;
}

// While objects are being picked there is one fixed text; in gmNone the text is a list of the
// choices still missing.
QString transferText(const GuidanceInputs& in) {
  if (in.mode == gmTransfereObjects)
    return QStringLiteral("<b>Select objects in the viewer to move to destination layer</b>.");
  // Other modes show nothing; from here on the mode is gmNone.
  if (in.mode != gmNone) return {};
  QString t = QStringLiteral("<b>Transfer objects from other layers to paste layer</b>. If you want to change the size of "
                             "the transferred objects, you can choose to add a fixed size.<br><br>");
  // One side is enough. The four tests are independent and add up: with top set, no source, a size
  // chosen and no selection mode, the text asks for the source layer and then for a selection
  // mode.
  if (!in.transferDestination.top && !in.transferDestination.bottom)
    t += QStringLiteral("<b>Please choose the destination layer (top or bottom stencil); </b>");
  if (!in.transferSourceChosen) t += QStringLiteral("<b>Select the source layer from the dropdown box.; </b>");
  if (!in.transferSizeChosen) t += QStringLiteral("<b>Select the size of the transferred objects.; </b>");
  if (in.selectMode == smNone) t += QStringLiteral("<b>Choose a selection mode. </b>");
  return t;
}

}  // namespace

// Kept outside the unnamed namespace, which is closed before it and reopened after it, so that
// other source files can show the same notice. footprintText uses it as well.
QString StencilNoTestPadsNotice() {
  return QStringLiteral(
      "To optimize stencil openings by footprint, you must first import test pad (IPC-D-356) "
      "data. This may be done in the Assembly Data Manager module.");
}

namespace {

// The text for gmNone is only a starting point; the state of the sides and of the component list
// can replace it in any mode.
QString footprintText(const GuidanceInputs& in) {
  QString t;
  if (in.mode == gmNone)
    t = QStringLiteral("Choose an active side. Double-click on a component the highlight the component's pads. Edit the "
                       "component's openings to optimize soldering. It is possible to edit multiple components, provided "
                       "they have the same footprint.");
  // Disabled sides outrank everything else here, since the remaining hints are about choosing
  // components.
  if (!in.footprintSidesEnabled)
    t = StencilNoTestPadsNotice();
  else if (in.footprintSideChecked) {
    // A focused row with an empty selection matches neither branch and keeps the text set so far:
    // the introduction in gmNone, nothing in other modes.
    if (in.footprintRowFocused && !in.selectionEmpty)
      t = QStringLiteral("Click the \"Edit opening\" button to edit the pads for that component.");
    else if (!in.footprintRowFocused)
      t = QStringLiteral("Double click on an component group in the list to edit all the components in that group. Double "
                         "click on a component, to highlight it's pads.");
  }
  return t;
}

}  // namespace

// helpState selects the panel, 1 to 10, and the inputs decide the text within it. The result
// depends on the inputs alone, so the caller can ask again after any change; an empty text means
// there is no guidance for that state.
QString UpdateGuidance(const GuidanceInputs& in) {
  // Comes before the panel choice and covers all panels alike: with neither isPT nor isPB set, no
  // panel's own text appears. One of the two is enough to pass. State 0 is left out and ends in
  // the empty default.
  if (in.helpState > 0 && !in.isPT && !in.isPB)
    return QStringLiteral("<b>No data loaded. Please click the first button, \"Frame\", to open the first panel and "
                          "load data.</b>");
  const TGraphicsMode m = in.mode;
  switch (in.helpState) {
    case 1: return frameText(in);
    case 2: return placementText(in);
    case 3:
      // Two modes have texts of their own; any other mode in this panel is taken as selecting
      // objects and gets the last text.
      if (m == gmNone)
        return QStringLiteral("<b>Set opening adjustment (negative values for reduction) and radius of corners. You can "
                              "choose to adjust according to corresponding pads in copper or original stencil data.</b>");
      if (m == gmAdjustAll)
        return QStringLiteral("<b>Set the adjustment value and press \"Apply\" to make changes to data. Select adjustment "
                              "according to copper or original stencil data</b>");
      return QStringLiteral("<b>Choose selection method and select the objects to reduce specifically. Then set the "
                            "adjustment and press \"Apply\" to make the changes to data.</b>");
    case 4: return fiducialText(in);
    case 5: return splitText(m);
    case 6:
      // As in panel 3, the last text serves every mode not named, here as the advice for moving a
      // text.
      if (m == gmNone)
        return QStringLiteral("Type name, article and description for stencil product.<br>Press \"Place text\" to insert a "
                              "text in the frame. <b>A frame must be selected to place text in frame.</b>");
      if (m == gmPlaceText)
        return QStringLiteral("<b>Click on the screen to place the text in that location. Place it inside the frame but "
                              "away from paste data.</b>");
      return QStringLiteral("<b>Click on the screen to move the text to that location. Place it inside the frame but away "
                            "from paste data.</b>");
    case 7:
      // Unlike panels 3 and 6, this one gives an empty text for modes it does not name.
      if (m == gmNone) return QStringLiteral("Choose top or bottom stencil to delete objects from.");
      if (m == gmDeleteObjects) {
        QString t = QStringLiteral("<b>Choose selection method and select the objects you wish to delete. Then press "
                                   "\"Delete selected\".</b>");
        // The extra hint needs both conditions, so it goes away as soon as something is selected
        // or another selection method is chosen.
        if (in.selectMode == smSelectSimilar && in.selectionEmpty)
          t += QStringLiteral("<font color=\"warning\"><b>If you can't select objects using Select similar/one try to use "
                              "Select and try again</font>.</b>");
        return t;
      }
      return {};
    case 8: return stepsText(in);
    case 9: return transferText(in);
    case 10: return footprintText(in);
    // Catches 0, negative values and anything above 10.
    default: return {};
  }
}
