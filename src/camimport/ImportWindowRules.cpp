/*
 * Turns the state of the import window, passed in as plain arguments, into the texts, paths and
 * choices it presents, and packs the loaded files into a zip for a problem report. The functions
 * share no changing state and can mostly be called in any order. The exceptions are small chains:
 * the caption is built from a base made beforehand, and the quick help falls back on the general
 * viewer help. Most only compute a result, but the folder choice looks at the disk and the
 * question about unsaved work opens a message box.
 */
#include "camimport/ImportWindowRules.h"

#include "fileset/FileGrid.h"
#include "platform/Messages.h"
#include "platform/SafeFileName.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QSet>

#include <map>

// Picks the help page from the graphic mode first; the import page counts only while no mode is
// active. The result is a path without a host, so the caller has to supply the rest. Modes without
// a page of their own, and the outline page, lead to the base path.
QString QuickHelpPath(TGraphicMode mode, ImportPage page) {
  const QString base = QStringLiteral("/modules/import");
  switch (mode) {
    case gmNone:
      switch (page) {
        case ImportPage::Files:
          return base + QStringLiteral("/files");
        case ImportPage::Drills:
          return base + QStringLiteral("/tools");
        case ImportPage::Outline:
          return base;
        case ImportPage::Specs:
          return base + QStringLiteral("/specs");
        case ImportPage::Stats:
          return base + QStringLiteral("/stats");
        case ImportPage::Options:
          return base + QStringLiteral("/opts");
      }
      // Neither switch has a default, so a compiler can warn when a new enumerator lacks a case. A
      // value that matches no case still gets the base path, here and at the end of the function.
      return base;
    case gmDrillAlign:
      return base + QStringLiteral("/align");
    case gmRouteSelect:
      return base + QStringLiteral("/contour");
    case gmPadstack:
      return base + QStringLiteral("/padstack");
    case gmFiducial:
      return base + QStringLiteral("/fiducial");
    case gmRemark:
      return base + QStringLiteral("/remark");
    case gmPlaceBV:
      return base + QStringLiteral("/prodno");
    case gmPnPAlign:
      return base + QStringLiteral("/alignpnp");
    // The symbol modes share one page, although DeleteCommandFor gives each its own hint.
    case gmPlaceUL:
    case gmPlacePB:
    case gmPlaceCE:
    case gmPlaceWEEE:
    case gmPlaceRecycle:
    case gmPlaceESD:
    case gmPlaceRoHS:
    case gmPlaceAnnot:
    case gmPlaceBarCode:
    case gmPlaceDataMatrix:
    case gmPlaceText:
      return base + QStringLiteral("/symbols");
    case gm356Align:
      return base;
  }
  return base;
}

// Decides whether the delete command is enabled and what its hint says. With no mode, or while
// placing the product number, it concerns the product and batch number symbols, so only here does
// hasIdMarks count. In other modes the command is enabled by mode alone, whether or not there is
// anything to clear.
DeleteCommand DeleteCommandFor(TGraphicMode mode, bool hasIdMarks) {
  static const std::map<int, const char*> kHints = {
      {gmFiducial, "Clear all fiducial marks"},
      {gmRemark, "Clear all graphical remarks"},
      {gmPlaceUL, "Clear all UL marks"},
      {gmPlacePB, "Clear all lead-free symbols"},
      {gmPlaceCE, "Clear all CE symbols"},
      {gmPlaceWEEE, "Clear all WEEE symbols"},
      {gmPlaceRecycle, "Clear all recycle symbols"},
      {gmPlaceESD, "Clear all ESD symbols"},
      {gmPlaceRoHS, "Clear all RoHS symbols"},
      {gmPlaceAnnot, "Clear all annotation field symbols"},
      {gmPlaceBarCode, "Clear all bar code symbols"},
      {gmPlaceDataMatrix, "Clear all datamatrix symbols"},
      {gmPlaceText, "Clear all text symbols"}};
  DeleteCommand c;
  if (mode == gmNone || mode == gmPlaceBV) {
    c.enabled = hasIdMarks;
    c.hint = QStringLiteral("Clear all Product/Batch number symbols");
    return c;
  }
  // This is a range test on the enum, so it depends on the declaration order: a mode declared
  // between gmFiducial and gmPlaceText is enabled even without an entry in kHints. Such a mode
  // keeps the default hint, so a new one needs an entry above as well.
  c.enabled = mode >= gmFiducial && mode <= gmPlaceText;
  const auto it = kHints.find(mode);
  if (it != kHints.end()) c.hint = QString::fromLatin1(it->second);
  return c;
}

QString ViewerHelpHtml() {
  // Rich-text labels ignore margins: a table puts the actions 10 pixels in and the gestures at 100.
  const auto group = [](const char* title,
                        std::initializer_list<std::pair<const char*, const char*>> items) {
    // Titles and items go into the markup unescaped, so a literal ampersand or angle bracket has
    // to be written as an HTML entity. They are read as Latin-1, which limits the characters that
    // can be typed here.
    QString html = QStringLiteral("<b>") + QString::fromLatin1(title) +
                   QStringLiteral("</b><table cellspacing=\"0\" cellpadding=\"0\">");
    // The two-argument form of arg fills both places in one pass, so a percent sign with a digit
    // in an action is not taken for the second place.
    for (const auto& [action, gesture] : items)
      html +=
          QStringLiteral(
              "<tr><td width=\"10\"></td><td nowrap>%1</td><td width=\"8\"></td><td>%2</td></tr>")
              .arg(QString::fromLatin1(action), QString::fromLatin1(gesture));
    return html + QStringLiteral("</table>");
  };
  // The three groups are simply joined; each closes its own table, so one can be added or dropped
  // without touching the others.
  return group("With right mouse button", {{"Zoom in:", "drag up to right to select target area"},
                                           {"Zoom out:", "drag down to left"},
                                           {"Zoom to contour:", "drag up to left"},
                                           {"Zoom to fit:", "drag down to right"},
                                           {"Pan:", "drag horizontally or vertically"}}) +
         group("With mouse wheel", {{"Zoom in/out:", "rotate"},
                                    {"Pan up/down:", "ctrl+rotate"},
                                    {"Pan left/right:", "shift+rotate"}}) +
         group("With keyboard", {{"Zoom in:", "PageUp"},
                                 {"Zoom out:", "PageDown"},
                                 {"Zoom to fit:", "Home"},
                                 {"Rotate view:", "R"},
                                 {"View from below:", "M"}});
}

// Finds the title and body for a help context in three steps: an exact entry in the table, then a
// block of one hundred drill contexts, then the thousands digit with the general viewer help. So
// 2310 comes from the table, 4150 from the second block, and 3100 gets the title for visible
// layers above the viewer help. The table bodies are HTML, so markup characters in them take
// effect.
QuickHelpText QuickHelpFor(int helpContext, const QString& keyword) {
  // clang-format off
  static const std::map<int, std::pair<const char*, const char*>> kTexts = {
      {2100, {"Product/Batch number", "Left-click to place the Product/Batch Number.<br>Use radio buttons or Ctrl+R to change orientation."}},
      {2200, {"Graphical remarks", "Left-click and draw a selection rectangle around the area you wish to place a remark.<br>Enter the text of your remark in the dialog box."}},
      {2300, {"Align drills with pads", "Left-click and draw a selection rectangle around a drill hole or pad."}},
      {2301, {"Align drills with pads", "Left-click and draw a selection rectangle around the corresponding pad."}},
      {2302, {"Align drills with pads", "Left-click and draw a selection rectangle around the corresponding drill hole."}},
      {2310, {"Align IPC-D-356 with Gerber", "Left-click and draw a selection rectangle around a test point or pad."}},
      {2311, {"Align IPC-D-356 with Gerber", "Left-click and draw a selection rectangle around the corresponding pad."}},
      {2312, {"Align IPC-D-356 with Gerber", "Left-click and draw a selection rectangle around the corresponding test point."}},
      {2400, {"Padstack report", "Left-click and draw a selection rectangle around a drill hole."}},
      {2500, {"Symbols", "Choose a symbol and layer, then left-click and draw a rectangle to place a symbol."}},
      {2510, {"UL mark", "Left-click and draw a rectangle to specify where the manufacturer should place their UL mark.<br>Use radio buttons to specify layer. Press <i>Ctrl</i> when clicking to allow making a smaller rectangle than the standard size."}},
      {2520, {"Lead-Free symbol", "Left-click and draw a rectangle to specify where you wish to place a lead-free symbol.<br>Use radio buttons to specify layer."}},
      {2530, {"CE mark", "Left-click and draw a rectangle to specify where you wish to place a CE mark.<br>Use radio buttons to specify layer."}},
      {2540, {"WEEE symbol", "Left-click and draw a rectangle to specify where you wish to place a WEEE symbol.<br>Use radio buttons to specify layer."}},
      {2550, {"Recycle symbol", "Left-click and draw a rectangle to specify where you wish to place a recycle symbol.<br>Use radio buttons to specify layer."}},
      {2560, {"ESD mark", "Left-click and draw a rectangle to specify where you wish to place an ESD mark.<br>Use radio buttons to specify layer."}},
      {2570, {"RoHS mark", "Left-click and draw a rectangle to specify where you wish to place an RoHS mark.<br>Use radio buttons to specify layer."}},
      {2580, {"Annotation field", "Left-click and draw a rectangle to specify where you wish to place an annotation field.<br>Use radio buttons to specify layer.<br>(An annotation field is a rectangle where serial numbers or other annotations may be handwritten or engraved by laser)"}},
      {2590, {"Bar code", "Enter the bar code text and then left-click to place the bar code.<br>Use radio buttons or Ctrl+R to change orientation.<br>(The bar code is created in Code128-B format)"}},
      {2600, {"Data Matrix", "Enter the bar code text and then left-click to place the bar code.<br>Use radio buttons to specify layer.<br>(A 2D bar code is created in Data Matrix ECC 200 format)"}},
      {2610, {"Text", "Enter the text , select a text height and then left-click to place the text.<br>Use radio buttons to specify layer and use the <i>Rot</i> drop-down to change orientation.<br>(The <i>J-STD-609A</i> button may be used to create a compliant text for materials declaration.)"}},
      {2700, {"Align Pick&Place with Gerber", "Left-click and draw a selection rectangle around a Pick&Place symbol or all pads for a component.<br>The Pick&Place symbol will be moved to the center of the selected pads."}},
      {2701, {"Align Pick&Place with Gerber", "Left-click and draw a selection rectangle around all pads for the corresponding component.<br>The Pick&Place symbol will be moved to the center of the selected pads."}},
      {2702, {"Align Pick&Place with Gerber", "Left-click and draw a selection rectangle around the corresponding Pick&Place symbol.<br>The Pick&Place symbol will be moved to the center of the selected pads."}},
      {2800, {"Fiducial mark", "Use radio buttons to specify the layer and size.<br>Left-click to place a fiducial or Ctrl + left-click to specify location coordinates."}},
      {2900, {"Select contour objects", "Left-click and draw a selection rectangle around any portion of a segment on the active layer.<br>All selected and connected segments will be highlighted.<br>Press Ctrl+Alt while selecting to open advanced contour editor."}},
      {2901, {"Select contour objects", "Left-click and draw a selection rectangle around any portion of a segment on the active layer.<br>Only selected segments will be highlighted.<br>Press Ctrl+Alt while selecting to open advanced contour editor."}},
      {2902, {"Select contour objects", "Left-click and draw a selection rectangle around any portion of a segment on the active layer.<br>Selected segments be added to the set of highlighted segments.<br>Press Ctrl+Alt while selecting to open advanced contour editor."}},
      {2903, {"Select contour objects", "Left-click and draw a selection rectangle around any portion of a segment on the active layer.<br>Selected segments be removed from the set of highlighted segments.<br>Press Ctrl+Alt while selecting to open advanced contour editor."}},
      {2910, {"Select contour objects", "Continue selecting segments or click on a button in the Contour tab to create contour objects from the highlighted segments.<br>Press Ctrl+Alt while selecting to open advanced contour editor."}},
      {3000, {"Visible layers", "Use check boxes to show/hide layers."}},
      {4300, {"Drill tools", "Use these buttons, if necessary, to scale all drill files to the same size as the Gerber files. Choose a unit for displaying tool diameters."}},
      {5000, {"Select contour objects", "Select line or arc segments on the active (blue) layer to create contour objects."}},
      {5100, {"Select contour objects", "Specify cutter diameter and plating and then click on a button to create contour objects from the highlighted segments.<br><i>Note: For inner and outer contours, the cutter diameter only affects the radius of inner corners.</i>"}},
      {7000, {"File list", "Click in the layer column to change layer mapping. Right-click to change file type."}},
  };
  // clang-format on
  QuickHelpText t;
  // The table is asked first, so an exact entry placed inside one of the ranges below would
  // override that range.
  if (const auto it = kTexts.find(helpContext); it != kTexts.end()) {
    t.title = QString::fromLatin1(it->second.first);
    t.html = QString::fromLatin1(it->second.second);
  } else if (helpContext >= 4000 && helpContext <= 4099) {
    t = {QStringLiteral("Drill tools"),
         QStringLiteral("Check that all tool sizes and layer depths are correct.")};
  } else if (helpContext >= 4100 && helpContext <= 4199) {
    t = {QStringLiteral("Drill tools"),
         QStringLiteral("Click on a filename to view its tools. Right-click to change the drill "
                        "depth for the file.")};
  } else if (helpContext >= 4200 && helpContext <= 4299) {
    t = {QStringLiteral("Drill tools"),
         QStringLiteral(
             "Click in the <i>Manuf. size</i> column to edit a tool diameter. Check/uncheck in the "
             "<I>Plated</i> column</p> to specify hole plating for each tool.")};
  } else {
    // Integer division leaves the thousands: 4350 gives 4 and the drill title, while 2950 gives 2,
    // which has no case and ends as the graphic viewer. Only the title differs here; the body is
    // the same for all of them.
    switch (helpContext / 1000) {
      case 3:
        t.title = QStringLiteral("Visible layers");
        break;
      case 4:
        t.title = QStringLiteral("Drill tools");
        break;
      case 5:
        t.title = QStringLiteral("Select contour objects");
        break;
      case 7:
        t.title = QStringLiteral("File list");
        break;
      default:
        t.title = QStringLiteral("Graphic viewer");
        break;
    }
    t.html = ViewerHelpHtml();
  }
  // A keyword replaces the body found above but leaves the title, so the context still matters
  // when a keyword is given.
  if (!keyword.isEmpty()) t.html = keyword;
  return t;
}

// Builds the fixed part of the window caption, which ImportCaption extends with the product name.
// A full result reads like "App Product Import BETA VERSION - License=12 (user)". The user name
// appears only inside the licence part, so it is left out when nobody is logged in.
QString ImportCaptionBase(const QString& appTitle,
                          bool preRelease,
                          bool loggedIn,
                          int32_t licenseId,
                          const QString& userName) {
  QString s = appTitle + QStringLiteral(" Product Import");
  if (preRelease) s += QStringLiteral(" BETA VERSION");
  if (loggedIn) {
    s += QStringLiteral(" - License=") + QString::number(licenseId);
    if (!userName.isEmpty()) s += QStringLiteral(" (") + userName + u')';
  }
  return s;
}

// Returns a new string and leaves base alone, so the caller can pass the same base for each
// product without names piling up. A name of nothing but spaces counts as empty and gives the bare
// base.
QString ImportCaption(const QString& base, const QString& productName) {
  const QString name = productName.trimmed();
  return name.isEmpty() ? base : base + QStringLiteral("   -   Product name: ") + name;
}

// The order of the tests is the order of precedence: ODB++ hides both linking modes, and linking
// by name hides linking by filter. An empty name in either linking mode gives a general label
// instead, while ODB++ shows its prefix even when commonName is empty.
QString LinkModeText(bool odb,
                     const QString& commonName,
                     bool nameLinking,
                     const QString& nameLinkText,
                     bool filterLinking,
                     const QString& filterName) {
  if (odb) return QStringLiteral("ODB++: ") + commonName;
  if (nameLinking)
    return nameLinkText.isEmpty() ? QStringLiteral("Autolink by file names") : nameLinkText;
  if (filterLinking)
    return filterName.isEmpty() ? QStringLiteral("Autolink by filter")
                                : QStringLiteral("Autolink: ") + filterName;
  return QStringLiteral("Autolink OFF");
}

// Chooses the folder by mode: 2, 3 and 4 name a particular one, and any other value means the most
// recently used path. The result ends in a slash, so the caller can append a file name directly.
QString DefaultFolderFor(int32_t mode,
                         const QString& fixedFolder,
                         const QString& mruPath,
                         const QString& startFolder,
                         const QString& documents) {
  QString folder = mode == 2   ? documents
                   : mode == 3 ? startFolder
                   : mode == 4 ? fixedFolder
                               : mruPath;
  // The test for an empty string is needed because QDir takes an empty path as the working
  // directory, which would pass as existing. The fallback mruPath is used as given.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = mruPath;
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// Returns true when the work is to be kept, so the caller must then stop closing or importing.
// Without unsaved work it returns false at once and no box appears. The closing flag changes only
// the wording of the buttons, not the meaning of the answer.
bool AskKeepUnsavedWork(bool unsaved, bool closing) {
  if (!unsaved) return false;
  MessageRequest q;
  q.text = QStringLiteral("You have unsaved work in the import module");
  q.caption = QStringLiteral("Close import module");
  q.kind = MsgKind::Confirm;
  // Discard has to stay first in both lists, because the return line compares the answer with the
  // first command.
  q.buttons =
      closing ? QStringList{QStringLiteral("&Discard\r\nDiscard your work and close the module"),
                            QStringLiteral("&Cancel\r\nDo not close the import module")}
              : QStringList{QStringLiteral("&Discard\r\nDiscard your work and import new files"),
                            QStringLiteral("&Cancel\r\nDo nothing")};
  return ShowMsg(q) != mrFirstCommand;  // 101 or a dismissed box keeps the work
}

// Packs the original data of each loaded file into a zip held in memory and returns its bytes. It
// also hands back a cleaned name through baseName, which is set even when there are no files and
// the returned array is empty. The caller should therefore test the bytes, not the name.
QByteArray ProblemReportZip(const TFileGrid& files, QString& baseName) {
  // Trailing dots, dashes, underscores and spaces are cut after cleaning, so "job-1_." becomes
  // "job-1". A name made only of these ends up empty and takes the fallback below, which is why
  // that test comes after the loop.
  baseName = SafeFileName(files.CommonName());
  while (!baseName.isEmpty() && QStringLiteral(".-_ ").contains(baseName.back())) baseName.chop(1);
  if (baseName.isEmpty()) baseName = QStringLiteral("problem");
  if (files.FileCount() == 0) return {};
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  QSet<QString> used;
  for (qsizetype i = 0; i < files.FileCount(); ++i) {
    const TImportFile* f = files.Files(i);
    QString name = SafeFileName(f->Name());
    if (name.isEmpty()) name = baseName;
    const QString stem = name;
    // Entry names are compared in lower case, because file systems such as those of Windows treat
    // Top and TOP as one name. The number goes after the whole name, extension included: a second
    // "top.gbr" becomes "top.gbr_2" and a third "top.gbr_3". Counting goes on until the name is
    // free, so a file really called "top.gbr_2" is not overwritten either.
    for (int n = 2; used.contains(name.toLower()); ++n) name = stem + QStringLiteral("_%1").arg(n);
    used.insert(name.toLower());
    // A new buffer for each file keeps its data apart from the previous one. data() returns the
    // full contents wherever the write position stands, so no rewind is needed before adding.
    QBuffer original;
    original.open(QIODevice::ReadWrite);
    f->GetOrgStream(original);
    zip.Add(name, original.data());
  }
  return zip.Commit();
}

// Derives the mode, plating and diameter of a route from its tool code. For example, code 62 with
// size 100000 gives mode 2, plated, and the default diameter, while code 95 gives mode 3,
// unplated, and its own size.
ReadBackRoute RouteOfRouteTool(int dCode, int32_t size, int32_t defaultRout) {
  ReadBackRoute r;
  // The chain leaves mode 2 for each code outside 80 to 95, including the plated codes 60 to 69.
  r.mode = dCode >= 80 && dCode <= 89 ? 1 : dCode >= 90 && dCode <= 94 ? 0 : dCode == 95 ? 3 : 2;
  r.plated = dCode >= 60 && dCode < 70;
  // The size is taken as the diameter only for codes above 94 or from 500000 upwards; a smaller
  // size on a lower code is replaced by defaultRout.
  r.dia = dCode > 94 || size > 499999 ? size : defaultRout;
  return r;
}
