/*
 * Turns an import set, its files and their types into the texts, codes and flags that a file grid
 * shows. The functions keep no state and change nothing: each works from its arguments alone.
 * GridHelpState reduces a whole set to one number and GridHelpHtml turns such a number into text,
 * so both must know the same codes. Values without an entry give an empty string, or ftOther for a
 * menu tag, not an error.
 */
#include "fileset/FileGridDisplay.h"

#include "fileset/ImportFiles.h"

QString GridFileName(const QString& name, const QString& common, bool hideZipFolder) {
  QString text = name;
  // The common part goes first, so the slash is looked for in what is left. "job.zip/sub/top.gbr"
  // with common "job.zip/" becomes "sub/top.gbr", and hideZipFolder then cuts it to "top.gbr".
  if (!common.isEmpty()) {
    if (const qsizetype at = text.indexOf(common); at >= 0) text.remove(at, common.size());
  }
  if (hideZipFolder) {
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) text.remove(0, slash + 1);
  }
  return text;
}

QString GridLayerText(const TImportFile& f) {
  const int32_t id = f.Layer().ID;
  // The id is tested as well as the type, so a text or PDF file that was linked by hand still
  // shows its layer's name. Below this line, -1 is the id UnlinkFile leaves behind, while 0 marks
  // a file set aside as unused.
  if (!IsGerberOrDrill(f.FileType()) && id <= 0) return QStringLiteral("N/A");
  if (id < 0) return QStringLiteral("Not selected");
  if (id == 0) return QStringLiteral("Not used");
  return TQelLayerID(id).LayerName();
}

QString GridSideText(TLayerSide side) {
  switch (side) {
    case lsTop: return QStringLiteral("T");
    case lsBottom: return QStringLiteral("B");
    case lsInner: return QStringLiteral("I");
    default: return {};
  }
}

QString GridStyleText(TLayerStyle style) {
  switch (style) {
    case lyCopper: return QStringLiteral("Cu");
    case lyOuter: return QStringLiteral("Cu out");
    case lyInner: return QStringLiteral("Cu in");
    case lyInnerNeg: return QStringLiteral("Cu in/neg");
    case lySolder: return QStringLiteral("SM");
    case lyNotation: return QStringLiteral("No");
    case lyPaste: return QStringLiteral("PM");
    case lyGlue: return QStringLiteral("Glue");
    case lyGold: return QStringLiteral("Gold");
    case lyPeelOff: return QStringLiteral("PeelOff");
    case lyDrill: return QStringLiteral("PLT");
    case lyNPDrill: return QStringLiteral("NPT");
    case lyDrillDepth: return QStringLiteral("B/B");
    case lyRoute: return QStringLiteral("Rou");
    case lyScoring: return QStringLiteral("v-cut");
    case lyDrawing: return QStringLiteral("Drw");
    case lyMech: return QStringLiteral("Mech");
    case lyAssembly: return QStringLiteral("Assy");
    default: return {};
  }
}

int32_t GridHelpState(const TImportFiles& files) {
  if (files.Count() == 0) return 7000;
  int32_t linked = 0;
  for (qsizetype i = 0; i < files.Count(); ++i)
    if (files[i]->Layer().ID > 0) ++linked;
  const int32_t images = files.CountImageFiles();
  // With three image files, no link gives 7010, one link gives 7020 and three links give 7030.
  if (linked == 0) return images > 0 ? 7010 : 7005;
  return linked < images ? 7020 : 7030;
}

QString GridHelpHtml(int32_t state) {
  QString title, hint;
  switch (state) {
    case 7000:
      title = QStringLiteral("No files input.");
      hint = QStringLiteral("Use File|Add File(s) menu item to open input files.");
      break;
    case 7005:
      title = QStringLiteral("Files Input. No gerber or drill files input.");
      hint = QStringLiteral("Right-click on a file to change it's file type or choose File|Add "
                            "File(s) to open additional files.");
      break;
    case 7010:
      title = QStringLiteral("Files Input. None linked.");
      hint = QStringLiteral("Click (with left mouse-button) on the \"Layer\" column to link a file "
                            "to a layer in the stackup.");
      break;
    case 7020:
      title = QStringLiteral("Files input. Some linked.");
      hint = QStringLiteral("Continue linking until all files are linked to layers or marked as "
                            "unused. You can hide linked files by checking the \"Hide linked "
                            "files\" check box.");
      break;
    case 7030:
      title = QStringLiteral("Files Input. All Linked.");
      hint = QStringLiteral("All files are linked. Go to the \"Drill tools\" tab to check/specify "
                            "drill tool sizes.");
      break;
    default:
      return {};
  }
  // Title and hint go into the HTML unescaped. A new text containing "<" or "&" has to carry the
  // entity in its literal.
  return QStringLiteral("<p><font color=\"link\">") + title + QStringLiteral("</font> ") + hint +
         QStringLiteral("</p>");
}

TFileType FileTypeOfMenuTag(int32_t tag) {
  switch (tag) {
    case 0: return ftUnused;
    case 1: return ftXGerber;
    case 2: return ftDrill;
    case 3: return ftText;
    case 4: return ftPDF;
    case 5: return ftZip;
    case 6: return ftExcellon;
    case 7: return ftHpgl;
    case 8: return ft356;
    default: return ftOther;
  }
}

bool IsDrawableType(TFileType ft) {
  return IsGerberOrDrill(ft) || ft == ftHpgl;
}
