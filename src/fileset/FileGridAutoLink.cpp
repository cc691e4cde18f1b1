// Automatic linking: passes over the names, each preparing them its own way, resolved over the set
// and scored by the share of image files with a distinct guess; the best pass is linked. A
// read-me file that lists the files, the link filters and an old order package come in where the
// names say too little.

#include "fileset/FileGrid.h"
#include "fileset/FileGridLayerHolders.h"

#include "fileset/FileGridText.h"
#include "fileset/LayerNameCodes.h"
#include "fileset/LinkFilters.h"
#include "fileset/trnNameAnalysis.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "board/QelData.h"     // the package's drill layers: complete for its destructor
#include "board/QelFeSlot.h"
#include "readers/MosParser.h"

#include <QScopeGuard>
#include <QFileInfo>
#include <QHash>
#include <QStringMatcher>

#include <algorithm>

namespace {

// Wider than the tests written out in ResolveLayers and GuessLayerIDs, which take only ftDrill and
// ftExcellon; ftSiebMeyer counts as a drill program here alone.
bool isDrillProgram(TFileType t) {
  return t == ftSiebMeyer || t == ftDrill || t == ftExcellon;
}

bool isDocumentExt(const QString& ext, bool withOffice2007) {
  static const QStringList plain{QStringLiteral(".DOC"), QStringLiteral(".XLS"),
                                 QStringLiteral(".ODT"), QStringLiteral(".ODS"),
                                 QStringLiteral(".PDF")};
  const QString e = ext.toUpper();
  return plain.contains(e) ||
         (withOffice2007 && (e == QLatin1String(".DOCX") || e == QLatin1String(".XLSX")));
}

// Only the first occurrence goes, wherever it stands in the text, and the case of the rest is
// kept. A piece that is empty or not found leaves the text as it was.
void removeFirstCI(QString& s, const QString& piece) {
  if (piece.isEmpty()) return;
  const qsizetype at = s.indexOf(piece, 0, Qt::CaseInsensitive);
  if (at >= 0) s.remove(at, piece.size());
}

// Counts digits instead of converting, so a very long number cannot overflow. "0099" has two
// digits left after its zeros and gives false, "0100" has three and gives true.
bool isIntegerAbove99(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!(c >= u'0' && c <= u'9')) return false;
  // Stopping one short of the end keeps a digit for a text of zeros only, so "000" counts as one
  // digit.
  qsizetype i = 0;
  while (i < s.size() - 1 && s[i] == u'0') ++i;  // leading zeros
  return s.size() - i > 2;
}

// The numbers are exactly 1, 2, ..., n in some order.
bool exactlyOneToN(std::vector<int32_t> numbers, int32_t n) {
  // With the size equal to n, the sorted comparison catches gaps and duplicates alike: 2, 2, 3
  // fails at its first element. An empty list with n = 0 passes, so a caller that must not accept
  // it has to test for it.
  if (static_cast<int32_t>(numbers.size()) != n) return false;
  std::sort(numbers.begin(), numbers.end());
  for (int32_t i = 0; i < n; ++i)
    if (numbers[static_cast<size_t>(i)] != i + 1) return false;
  return true;
}

// The lines of a text, upper-cased; line breaks of any kind.
QStringList upperLines(const QByteArray& bytes) {
  const QString text = QString::fromLatin1(bytes).toUpper();
  QStringList lines;
  qsizetype from = 0;
  // The index runs one past the last character so that the end of the text closes the last line. A
  // text that ends in a line break therefore yields a final empty line.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    lines << text.mid(from, i - from);
    // Steps over the second half of a CR LF pair, which would otherwise add an empty line and
    // shift the line numbers kept from a read-me.
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    from = i + 1;
  }
  return lines;
}

// The first count lines of a file's bytes.
QStringList headLines(const QByteArray& bytes, int count) {
  QStringList lines;
  qsizetype from = 0;
  // The scan ends as soon as enough lines are found, so a large image file is not read through for
  // its header.
  for (qsizetype i = 0; i < bytes.size() && lines.size() < count; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines << QString::fromLatin1(bytes.mid(from, i - from));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    from = i + 1;
  }
  // What is left without a line break still counts as a line, but is cut at 4096 bytes so that a
  // file with no breaks is not turned into one huge string.
  if (lines.size() < count && from < bytes.size())
    lines << QString::fromLatin1(bytes.mid(from, std::min<qsizetype>(bytes.size() - from, 4096)));
  return lines;
}

}  // namespace

// The rule behind a file's guess, in the words of the mapper's report.
QString TFileGrid::guessMethod(const TImportFile& f) const {
  // AnalyzeNames stores the attribute text itself in AnalyzedString when it takes the guess from
  // there, so the prefix shows which way the guess was made, whatever pass was kept.
  if (f.AnalyzedString.startsWith(QLatin1String("TF.FileFunction,"), Qt::CaseInsensitive))
    return QStringLiteral("Gerber X2 file function");
  if (fLastPass == 7) return QStringLiteral("Read-me file");
  // A drill program whose name matched no rule was taken for a drill by its type alone.
  if (isDrillProgram(f.FileType()) && f.WordsMatch <= 0 && f.Style == lyDrill)
    return QStringLiteral("Drill file type");
  return QStringLiteral("Filename analysis");
}

// The flag is set even when no ProgressOpen hook is installed. It lets closeProgress run more than
// once while the close hook is called only for an open display.
void TFileGrid::showProgress(int32_t steps) {
  fProgressOpen = true;
  if (View.ProgressOpen) View.ProgressOpen(steps);
}

void TFileGrid::stepProgress() {
  if (View.ProgressStep) View.ProgressStep();
}

void TFileGrid::closeProgress() {
  if (!fProgressOpen) return;
  fProgressOpen = false;
  if (View.ProgressClose) View.ProgressClose();
}

// Each round runs AnalyzeNames, ResolveLayers, GuessLayerIDs and LinkScore in that order, since
// each works on what the one before stored in the files. Nothing is linked until the loop ends;
// the old order package or the link filters may then add to the result.
void TFileGrid::linkAll(bool WasEmpty) {
  const QString F = FilterName();
  int32_t score = 0;
  fLastPass = -1;
  if (fEnNameLinking && F != QLatin1String("Brenvik") && F != QLatin1String("Cadint")) {
    fNameLinkText = QStringLiteral("Linked by file names");
    // Passes 0 to 6 prepare the names; pass 7 is added only when a read-me was found. If no pass
    // scores above 0, best stays 0 and pass 0 is the one kept.
    int32_t last = 6, best = 0, max = 0, pass = 0;
    bool rerun = false;
    for (;;) {
      AnalyzeNames(pass);
      ResolveLayers(pass == 7);
      GuessLayerIDs();
      score = LinkScore(true);
      fLastPass = pass;
      // The repeated pass only restores its guesses, so it ends the loop without being compared
      // again.
      if (rerun) break;
      // Strictly greater, so of several passes with the same score the earliest is kept.
      if (score > max) {
        best = pass;
        max = score;
      }
      // Looked for as late as pass 6, because it means searching every text file for every image
      // name. FindReadMe also fills the ReadMeText that pass 7 analyzes.
      if (max != 100 && pass == 6 && FindReadMe()) last = 7;
      if (pass == last) {
        // If the last pass is also the best, its guesses are still in the files. Otherwise they
        // belong to a worse pass and the best one must run again: with 70 at pass 1 and 55 at pass
        // 6, pass 1 is repeated and the score is 70 again.
        if (pass == best) break;
        fList.ResetTextLink(true);
        pass = best;
        rerun = true;
        continue;
      }
      // Good enough to stop early. This pass is also the best so far, because a lower pass with
      // such a score would have ended the loop already.
      if (score >= 98) break;
      // The argument is false only ahead of pass 7, the pass that reads the texts FindReadMe has
      // just stored in the files.
      fList.ResetTextLink(pass + 1 != 7);
      ++pass;
    }
    if (fLastPass == 1) fNameLinkText = QStringLiteral("Linked by Protel file names");
    if (fLastPass == 7) {
      const qsizetype i = fList.GetIndexOfMaxReadmeHits();
      fNameLinkText =
          QStringLiteral("Linking found in file: ") + (i >= 0 ? fList[i]->Name() : QString());
    }
    LinkGuessedLayers();
    CopyLinkStatistics(best);
  }

  // An old order package comes before any filter, but after the linking by names, which has
  // already run if it was enabled.
  if (fOldMos) {
    LinkByOldMos();
  } else if (F == QLatin1String("Brenvik")) {
    fNameLinkText = QStringLiteral("Brenvik Link filter used");
    // The score is the share of guesses of the kept pass, and 0 if name linking did not run. A set
    // that was empty goes to the filter whatever the score; LinkByFilter passes over files that
    // already have a layer, so it only fills the gaps.
    LinkByFilter();
  } else if ((WasEmpty && fEnAutolink) || (fEnNameLinking && score < 50)) {
    if (fEnAutolink) {
      LinkByFilter();
    } else if (AskYesNo(QStringLiteral("Autolink by filename was only able to link @xx% of the "
                                       "files. Do you want to try linking with link filters?")
                            .replace(QLatin1String("@xx"), QString::number(score)))) {
      LinkByFilter();
      fNameLinkText = QStringLiteral("Autolink: ") + FilterName();
    }
  }
  if (fEnNameLinking) ReportBoardLayerCount();
  UpdateGrid();
}

// Builds one tab-separated row: archive name, all files, other files, images, linked images, a
// fixed 0, unlinked images, unlinked inner layers and the best pass. It must run after the
// linking, since it counts real layers and not guesses. Without a CopyText hook or an existing job
// folder it does nothing.
void TFileGrid::CopyLinkStatistics(int32_t best) {
  if (!View.CopyText || !QFileInfo(GetMakerJobFolder()).isDir()) return;
  int32_t images = 0, linked = 0, unlinkedInner = 0;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    const TImportFile& f = *fList[i];
    if (!f.IsImage()) continue;
    ++images;
    if (f.Layer().ID > 0)
      ++linked;
    else if (f.Style == lyInner || f.Side == lsInner)
      ++unlinkedInner;
  }
  const auto count = static_cast<int32_t>(fList.Count());
  View.CopyText(QStringList{fZipName, QString::number(count), QString::number(count - images),
                            QString::number(images), QString::number(linked), QStringLiteral("0"),
                            QString::number(images - linked), QString::number(unlinkedInner),
                            QString::number(best)}
                    .join(u'\t'));
}

// Passes differ only in the text they analyze or the rules they apply: 1 can use the Protel rules,
// 2 drops "_" and "-", 3 drops the extension, 4 keeps nothing else, 5 turns sideWords off, 6
// leaves the common part in, and 7 takes the read-me text. Results go into the files' Style, Side,
// LayerNumber and AnalyzedString.
void TFileGrid::AnalyzeNames(int32_t pass) {
  UpdateGrid();
  const QString common = fList.CommonPart();
  const QString commonDrill = fList.CommonPartDrill();
  const bool sameExt = fList.CommonExt();
  const bool numbered = fList.CommonGbrFileCount();
  const bool sideWords = pass != 5;
  // If neither condition holds, pass 1 prepares and reads the names just as pass 0 does.
  const bool protel = pass == 1 && (FilterName() == QLatin1String("Protel") ||
                                    fList.CountGerberFiles() >= 4);
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (!f.IsImage()) {
      // Documents are linked to layer 128 right here, during the analysis, and marked as if the
      // user had done it.
      if (isDocumentExt(f.Ext(), true)) {
        f.SetLayer(TQelLayerID(128));
        f.UserLinked = true;
      }
      continue;
    }
    const TFileType ft = f.FileType();
    // These two types get no style from their name in any pass.
    if (ft == ftGerber || ft == ftXGbrNoApt) continue;
    if (ft == ftXGerber) {
      // A file that says its own function in an X2 attribute near its start needs no guessing.
      const QStringList lines = headLines(f.Stream().data(), 11);
      QString function;
      for (qsizetype k = 0; k < lines.size(); ++k) {
        const qsizetype at = lines[k].indexOf(QLatin1String("TF.FileFunction,"), 0,
                                              Qt::CaseInsensitive);
        if (at < 0) continue;
        // Takes the text from the attribute to the end of the line, less the last character:
        // "%TF.FileFunction,Copper,L1,Top*%" gives "TF.FileFunction,Copper,L1,Top*". The first
        // line that holds the attribute wins.
        function = lines[k].mid(at).chopped(lines[k].size() > at ? 1 : 0);
        break;
      }
      if (!function.isEmpty()) {
        const TQelLayerID layer(function);
        // A function the catalogue has no layer for (a word of a newer writer) names nothing to
        // link: the file name is read instead, as for a file without the attribute.
        if (layer.ID > 0) {
          f.Style = layer.LayerStyle();
          f.Side = layer.LayerSide();
          // Outer copper gets no number here; NumberInnerLayers gives it 1 or the copper count
          // from its side.
          if (f.Style == lyCopper && f.Side == lsInner) f.LayerNumber = layer.CopperLayerNo(0);
          f.GuessedLayerId = layer.ID;
          f.AnalyzedString = function;
          continue;
        }
      }
    }
    // With lsNA as its side, such a file gets no guess in GuessLayerIDs, so it is left to the
    // filter, which links it to 4168.
    if (ft == ft356) {
      f.Style = lyProbe;
      f.Side = lsNA;
      continue;
    }
    QString s = f.Name().toUpper();
    // What all names share says nothing about one file, so it is cut out, except in pass 6, for
    // sets where that cut takes away part of a telling word.
    if (pass != 6) removeFirstCI(s, common);
    if (!f.IsGerber()) removeFirstCI(s, commonDrill);
    if (f.IsGerber() && numbered) {
      qsizetype k = 0;
      while (k < s.size() && s[k] >= u'0' && s[k] <= u'9') ++k;
      s.remove(0, k);
    }
    // Once the common part is gone often only the extension is left: "BOARD.GTL" less "BOARD" is
    // ".GTL", and becomes "GTL".
    if (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
    if (pass == 2) {
      s.remove(QLatin1Char('_'));
      s.remove(QLatin1Char('-'));
    }
    if (pass == 3) removeFirstCI(s, f.Ext());
    // Discards all the preparation above; mid(1) drops the dot.
    if (pass == 4) s = f.Ext().mid(1);
    s = s.toUpper();
    // An extension shared by the whole set tells no file from another, and its letters could be
    // taken for a keyword.
    if (f.IsGerber() && sameExt) removeFirstCI(s, f.Ext());
    // Replaces the name altogether. An image the read-me does not mention normally has an empty
    // text and is passed over below.
    if (pass == 7) s = f.ReadMeText.toUpper();
    f.AnalyzedString = s;
    // A bare number of 100 or more is a part or order number rather than a layer word, so it is
    // not analyzed. Shorter numbers go on, since they can be layer numbers.
    if (isIntegerAbove99(s) || s.isEmpty()) continue;
    f.WordsMatch = protel ? GuessLayerFromProtelExt(s, f)
                          : GuessLayerFromKeywords(s, f, sideWords, true, false);
  }
  if (fList.NamesOnlyByNumbers()) fList.ResetTextLink(true);
  UpdateGrid();
}

// Makes the separate guesses agree as a set. The order matters: styles are settled first, then the
// sides of the copper, then the inner numbers, because NumberInnerLayers reads both style and
// side.
void TFileGrid::ResolveLayers(bool ReadMePass) {
  std::vector<qsizetype> copper;
  int32_t routes = 0, mechs = 0, drawings = 0;
  qsizetype mech = -1, drawing = -1;
  const auto isCopper = [](const TImportFile& f) {
    return f.Style == lyCopper || f.Style == lyOuter || f.Style == lyInner || f.Side == lsInner;
  };
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (!f.IsImage()) continue;
    // A drill program needs no telling name. guessMethod recognizes this case by the style without
    // any matched word.
    if ((f.FileType() == ftDrill || f.FileType() == ftExcellon) && f.Style == lyNone)
      f.Style = lyDrill;
    if (isCopper(f)) copper.push_back(i);
    if (f.Style == lyRoute) ++routes;
    // The index is that of the last such file and is used only when the count is exactly 1; the
    // same holds for drawings.
    if (f.Style == lyMech) {
      ++mechs;
      mech = i;
    }
    if (f.Style == lyDrawing) {
      ++drawings;
      drawing = i;
    }
  }
  // Counts each file that looks like copper, including one known only by its inner side.
  // GuessLayerIDs and ReportBoardLayerCount work from this number.
  fList.LayerCount = static_cast<int32_t>(copper.size());

  const auto countStyle = [&](TLayerStyle st) {
    int32_t n = 0;
    for (qsizetype i = 0; i < fList.Count(); ++i)
      if (fList[i]->IsImage() && fList[i]->Style == st) ++n;
    return n;
  };
  // Masks or notation without any copper suggest that the copper files name only their side.
  // Exactly one top and one bottom file without a style are then taken as the copper pair; with
  // more on either side the choice would be arbitrary.
  if (copper.empty() && (countStyle(lySolder) > 0 || countStyle(lyNotation) > 0)) {
    qsizetype top = -1, bottom = -1;
    int32_t tops = 0, bottoms = 0;
    for (qsizetype i = 0; i < fList.Count(); ++i) {
      const TImportFile& f = *fList[i];
      if (!f.IsImage() || f.Style != lyNone) continue;
      if (f.Side == lsTop) {
        ++tops;
        top = i;
      }
      if (f.Side == lsBottom) {
        ++bottoms;
        bottom = i;
      }
    }
    if (tops == 1 && bottoms == 1) {
      fList[top]->Style = lyCopper;
      fList[bottom]->Style = lyCopper;
      copper = {top, bottom};
      fList.LayerCount = 2;
    }
  }

  // Every Gerber file with one style means the names told nothing apart.
  if (fList.CountGerberFiles() > 3) {
    TLayerStyle first = lyNone;
    bool same = true;
    for (qsizetype i = 0; i < fList.Count() && same; ++i) {
      const TImportFile& f = *fList[i];
      if (!f.IsGerber()) continue;
      // Files without a style ahead of the first styled one are passed over; after it, one without
      // a style counts as a difference.
      if (first == lyNone)
        first = f.Style;
      else
        same = f.Style == first;
    }
    if (same && first != lyNone) {
      fList.ResetTextLink(true);
      return;
    }
  }

  // A lone mechanical file is taken as the board outline, but only if no other file is a
  // candidate. A lone drawing must also pass DrawingIsOutline on its text.
  if (routes == 0 && mechs == 1 && drawings == 0) fList[mech]->Style = lyRoute;
  if (routes == 0 && mechs == 0 && drawings == 1 && DrawingIsOutline(fList[drawing]->AnalyzedString))
    fList[drawing]->Style = lyRoute;

  const TIntArray masks = fList.IndexOfStyles(lySolder);
  // More than two masks, and not one per copper layer, suggests that some were misread. Those with
  // more than one matched word are read again from the full name, and any that turn out to be
  // copper join the list before it is numbered.
  if (masks.size() > 2 && masks.size() != copper.size()) {
    for (int32_t i : masks) {
      TImportFile& f = *fList[i];
      if (f.WordsMatch <= 1) continue;
      GuessLayerFromKeywords(f.Name(), f, false, false, true);
      if (f.Style == lyCopper || f.Style == lyOuter || f.Style == lyInner) copper.push_back(i);
    }
  }
  {
    const TIntArray now = fList.IndexOfStyles(lySolder);
    int32_t tops = 0, bottoms = 0;
    for (int32_t i : now) {
      tops += fList[i]->Side == lsTop;
      bottoms += fList[i]->Side == lsBottom;
    }
    // With one top and one bottom mask known, a further mask without a side is taken as misread.
    // Left in place, it would raise the count above 2 and make GuessLayerIDs skip all masks, the
    // two good ones included.
    if (!now.empty() && now.size() != 2 && tops == 1 && bottoms == 1)
      for (int32_t i : now)
        if (fList[i]->Side == lsNone) fList[i]->Style = lyNone;
  }

  if (!copper.empty()) {
    const auto n = static_cast<int32_t>(copper.size());
    // A large set should hold at least three images that are not copper. With 10 images, 7 copper
    // files pass (7 > 7 is false) and 8 do not (8 > 7).
    if (n > 6 && n > fList.CountImageFiles() - 3) fList.ResetTextLink(true);
    // Outer files go first, and ResolveSides leaves plain copper alone as long as any outer file
    // exists.
    ResolveSides(lyOuter);
    ResolveSides(lyCopper);
    fList.InnerLayersOK = NumberInnerLayers(n, copper, ReadMePass);
    // The fallback relies on the file numbers alone, so it is tried only for more than two copper
    // files and when HasNonCuLayerNu reports nothing.
    if (!fList.InnerLayersOK && n > 2 && !fList.HasNonCuLayerNu())
      fList.InnerLayersOK = OrderCopperByNumbers();
  }
  ResolveSides(lySolder);
  ResolveSides(lyNotation);
  ResolveSides(lyPaste);
  UpdateGrid();
}

// Gives top and bottom to the files of one style when there are one or two of them; with three to
// six their sides stay as the names gave them.
void TFileGrid::ResolveSides(TLayerStyle style) {
  const TIntArray files = fList.IndexOfStyles(style);
  // These styles have two sides at most, so more than six files means the words were misread, and
  // the text results of the whole set are reset.
  if ((style == lyOuter || style == lySolder || style == lyNotation || style == lyPaste) &&
      files.size() > 6) {
    fList.ResetTextLink(true);
    return;
  }
  if (style == lyCopper && !fList.IndexOfStyles(lyOuter).empty()) return;
  if (files.size() == 2) {
    TImportFile& a = *fList[files[0]];
    TImportFile& b = *fList[files[1]];
    const bool opposite =
        (a.Side == lsTop && b.Side == lsBottom) || (a.Side == lsBottom && b.Side == lsTop);
    // Without opposite sides in the names, the lower layer number is the top: 1 and 4 become top
    // and bottom. If either number is unknown, both sides stay as they are.
    if (!opposite && a.LayerNumber >= 0 && b.LayerNumber >= 0) {
      const bool aTop = a.LayerNumber < b.LayerNumber;
      a.Side = aTop ? lsTop : lsBottom;
      b.Side = aTop ? lsBottom : lsTop;
    }
  } else if (files.size() == 1) {
    TImportFile& f = *fList[files[0]];
    if (f.Side == lsTop || f.Side == lsBottom) return;
    // A lone mask or paste file beside outer copper with a known side is taken as the top one.
    if ((style == lySolder || style == lyPaste) &&
        (fList.IsPresent(lsTop, lyOuter) || fList.IsPresent(lsBottom, lyOuter))) {
      f.Side = lsTop;
      return;
    }
    // Otherwise the file follows the side that more files of the set have; a tie, including no
    // sides at all, gives top.
    int32_t tops = 0, bottoms = 0;
    for (qsizetype i = 0; i < fList.Count(); ++i) {
      tops += fList[i]->Side == lsTop;
      bottoms += fList[i]->Side == lsBottom;
    }
    f.Side = bottoms > tops ? lsBottom : lsTop;
  }
}

// Tries to number the n copper files 1 to n from the top and returns whether that worked. The
// order is: outer files by side, plain copper by number, the read-me's order, and last a shift of
// inner numbers that do not start at 2. GuessLayerIDs gives inner layers a guess only after
// success here or in OrderCopperByNumbers.
bool TFileGrid::NumberInnerLayers(int32_t n,
                                  const std::vector<qsizetype>& copper,
                                  bool ReadMePass) {
  int32_t c = 0;
  for (qsizetype i = 0; i < fList.Count(); ++i) c += fList[i]->Style == lyCopper;
  bool topFound = false;
  for (qsizetype i : copper) {
    TImportFile& f = *fList[i];
    if (f.Style != lyCopper && f.Style != lyOuter) continue;
    // A side normally sets the number only where the name gave none. With exactly two plain copper
    // files in the set, the side overrides a number as well.
    if (f.Side == lsTop && (f.LayerNumber < 0 || c == 2)) {
      f.LayerNumber = 1;
      f.Style = lyOuter;
      topFound = true;
    } else if (f.Side == lsBottom && (f.LayerNumber < 0 || c == 2)) {
      f.LayerNumber = n;
      f.Style = lyOuter;
    }
  }
  if (n > 2) {
    for (qsizetype i : copper) {
      TImportFile& f = *fList[i];
      if (f.Style != lyCopper) continue;
      // Number 1 is the top layer unless a top file has already been found by its side; then the
      // inner files are counted from 1, and this one is an inner layer to be shifted further down.
      if (f.LayerNumber >= 1 && f.LayerNumber <= n - 1 && (f.LayerNumber > 1 || topFound)) {
        f.Style = lyInner;
        f.Side = lsInner;
      } else if (f.LayerNumber == 1) {
        f.Style = lyOuter;
        f.Side = lsTop;
      } else if (f.LayerNumber == n) {
        f.Style = lyOuter;
        f.Side = lsBottom;
      }
    }
  }
  const auto numbers = [&] {
    std::vector<int32_t> v;
    for (qsizetype i : copper) v.push_back(fList[i]->LayerNumber);
    return v;
  };
  const auto assign = [&] {
    for (qsizetype i : copper) {
      TImportFile& f = *fList[i];
      // A board's only copper layer stays on the side its name gave it.
      if (f.LayerNumber == 1 && !(n == 1 && f.Side == lsBottom)) {
        f.Style = lyOuter;
        f.Side = lsTop;
      } else if (f.LayerNumber == n) {
        f.Style = lyOuter;
        f.Side = lsBottom;
      } else {
        f.Style = lyInner;
        f.Side = lsInner;
      }
    }
  };
  if (exactlyOneToN(numbers(), n)) {
    assign();
    return true;
  }
  if (ReadMePass) {
    bool all = true;
    int32_t lo = INT32_MAX;
    for (qsizetype i : copper) {
      all = all && fList[i]->ReadMeListIndex >= 0;
      lo = std::min(lo, fList[i]->ReadMeListIndex);
    }
    if (all) {
      // The read-me lists the layers from the top: its order numbers them.
      for (qsizetype i : copper) fList[i]->LayerNumber = fList[i]->ReadMeListIndex - lo + 1;
      if (exactlyOneToN(numbers(), n)) {
        assign();
        return true;
      }
    }
  }
  int32_t m = 0, lo = INT32_MAX, hi = INT32_MIN;
  std::vector<qsizetype> candidates;
  for (qsizetype i : copper) {
    const TImportFile& f = *fList[i];
    const bool candidate = f.Style == lyInner || f.Side == lsInner ||
                           (f.Style == lyCopper && f.LayerNumber >= 1 && f.LayerNumber <= n - 1);
    if (!candidate) continue;
    ++m;
    // A single inner file without a number pulls the lowest value to -1, which rules out the shift
    // below.
    lo = std::min(lo, f.LayerNumber < 0 ? -1 : f.LayerNumber);
    hi = std::max(hi, f.LayerNumber);
  }
  if (n == m + 2) {
    // Handles inner layers counted on their own. With n = 4, top 1, bottom 4 and inner files 1 and
    // 2, lo is 1 and hi + 2 is 4, so the inner files become 2 and 3 and the set is complete.
    if (lo != 2 && lo >= 1 && hi + 2 == n) {
      for (qsizetype i : copper) {
        TImportFile& f = *fList[i];
        if (f.Style == lyOuter) continue;
        f.LayerNumber = f.LayerNumber - lo + 2;
        // A negative inner layer keeps its style, since GuessLayerIDs gives it a different base.
        if (f.Style != lyInnerNeg) f.Style = lyInner;
        f.Side = lsInner;
      }
    }
    if (exactlyOneToN(numbers(), n)) return true;
  }
  return false;
}

// Numbers the board by the files that carry a number and ignores copper files without one, so the
// new layer count can be lower than the one ResolveLayers found.
bool TFileGrid::OrderCopperByNumbers() {
  std::vector<qsizetype> files;
  std::vector<int32_t> numbers;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    const TImportFile& f = *fList[i];
    // Relies on the order of TLayerStyle: every style declared before lySolder passes, so a style
    // added there would be included.
    if (f.Style < lySolder && f.LayerNumber > 0) {
      files.push_back(i);
      numbers.push_back(f.LayerNumber);
    }
  }
  const auto k = static_cast<int32_t>(files.size());
  // No numbered file orders nothing: answering true would claim a consistent numbering and set
  // the copper count to 0 for a set whose copper files were just counted.
  if (k == 0 || !exactlyOneToN(numbers, k)) return false;
  fList.LayerCount = k;
  for (qsizetype i : files) {
    TImportFile& f = *fList[i];
    if (f.LayerNumber == 1) {
      f.Style = lyOuter;
      f.Side = lsTop;
    } else if (f.LayerNumber == k) {
      f.Style = lyOuter;
      f.Side = lsBottom;
    } else {
      f.Style = lyInner;
      f.Side = lsInner;
    }
  }
  return true;
}

// Turns style, side and number into a layer ID for each image. It needs LayerCount and
// InnerLayersOK from ResolveLayers, and it only stores guesses; LinkGuessedLayers does the
// linking.
void TFileGrid::GuessLayerIDs() {
  bool programs = false;
  for (qsizetype i = 0; i < fList.Count(); ++i)
    programs = programs || fList[i]->FileType() == ftDrill || fList[i]->FileType() == ftExcellon;
  // Whether the set holds drill programs, Gerber drill files or both decides below if drill
  // guesses are accepted.
  const bool gerberDrills = fList.CountGerberDrillFiles() > 0;
  const int32_t layers = fList.LayerCount;
  // Counted once: guessing changes no style these counts look at, and a hostile archive can hold
  // thousands of files.
  QHash<int, qsizetype> styles;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    const TImportFile& f = *fList[i];
    ++styles[f.Style];
  }
  const QHash<int32_t, int32_t> innerNumbers = fList.InnerLayerNumberCounts();
  const auto styleCount = [&](TLayerStyle st) { return styles.value(st); };
  const auto innerCount = [&](int32_t n) { return innerNumbers.value(n); };
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (!f.IsImage()) continue;
    const bool top = f.Side == lsTop, bottom = f.Side == lsBottom;
    const int32_t n = f.LayerNumber;
    // An inner ID is the base plus the layer number, so positive layer 3 is 1280 + 3 = 1283. A
    // number used by two files gives no guess for either, and neither does a set whose numbering
    // did not work out.
    const auto inner = [&](int32_t base) {
      if (fList.InnerLayersOK && n >= 2 && innerCount(n) == 1 && base + n >= base + 2)
        return base + n;
      return 0;
    };
    // Without a known side the result is 0, which means no guess.
    const auto sided = [&](int32_t t, int32_t b) { return top ? t : bottom ? b : 0; };
    int32_t g = 0;
    bool skip = false;
    switch (f.Style) {
      case lyCopper:
      case lyOuter:
        g = top ? 1280 : bottom ? 1281 : (f.Side == lsInner || n >= 0) ? inner(1280) : 0;
        break;
      case lyInner:
        g = inner(1280);
        break;
      case lyInnerNeg:
        g = inner(1536);
        break;
      case lySolder:
      case lyNotation:
      case lyPaste:
        // More than one file per side cannot be told apart, so none of them is guessed. Routes
        // have a similar limit of three.
        if (styleCount(f.Style) > 2) {
          skip = true;
          break;
        }
        g = f.Style == lySolder     ? sided(768, 1024)
            : f.Style == lyNotation ? sided(769, 1025)
                                    : sided(775, 1031);
        break;
      case lyGlue:
        g = sided(773, 1029);
        break;
      case lyGold:
        g = sided(771, 1027);
        break;
      case lyPeelOff:
        g = sided(772, 1028);
        break;
      case lyDrill:
        // On a board of 6 layers a drill from 1 to 6 goes through and gets 512, while 2 to 5
        // becomes a depth drill, whose ID is worked out below. A range outside the board gets
        // neither.
        if (n >= 0 && layers > 2 && f.DrillStart >= 0 && f.DrillEnd >= 0 &&
            !(f.DrillStart == 1 && f.DrillEnd == layers)) {
          if (f.DrillStart > 0 && f.DrillEnd <= layers) f.Style = lyDrillDepth;
        } else {
          g = 512;
        }
        break;
      case lyNPDrill:
        g = 528;
        break;
      case lyRoute:
        if (styleCount(lyRoute) > 3)
          skip = true;
        else
          g = 260;
        break;
      case lyScoring:
      case lyDrawing:
        g = 1792;
        break;
      case lyAssembly:
        g = sided(150, 151);
        break;
      case lyProbe:
        g = sided(4168, 4169);
        break;
      default:
        break;
    }
    if (skip) continue;
    if (f.Style == lyDrillDepth) {
      const int32_t a = f.DrillStart, b = f.DrillEnd;
      if (a == b) {
        f.Style = lyDrill;
        g = 512;
      } else {
        QString suffix;
        // The catalogue finds drill layers by file suffix. With 6 layers, 2 to 5 gives
        // "-d2-5.gbr", 1 to 2 "-dt.gbr", 1 to 4 "-dt3.gbr", 5 to 6 "-db.gbr" and 3 to 6
        // "-db3.gbr"; at the top and bottom the digit is the number of layers crossed, left out
        // when it is 1.
        if (a > 1 && b < layers)
          suffix = QStringLiteral("-d%1-%2.gbr").arg(a).arg(b);
        else if (a == 1)
          suffix = b == 2 ? QStringLiteral("-dt.gbr") : QStringLiteral("-dt%1.gbr").arg(b - 1);
        else if (b == layers)
          suffix = b - a == 1 ? QStringLiteral("-db.gbr") : QStringLiteral("-db%1.gbr").arg(b - a);
        g = suffix.isEmpty() ? 0 : TQelLayerID(suffix).ID;
      }
    }
    // Zero leaves GuessedLayerId alone, so an ID that AnalyzeNames took from an X2 attribute is
    // kept.
    if (g > 0) {
      // Every drill layer of the catalogue: a file the user put on a blind or buried layer is a
      // drill file as much as one on a through-hole layer.
      const bool onDrill = f.Layer().IsDrill();
      const bool drillish = onDrill || f.Style == lyDrill || f.Style == lyPltDrill ||
                            f.Style == lyNPDrill || f.Style == lyDrillDepth;
      // Drill programs and Gerber drill files in one set usually describe the same holes twice:
      // guess neither kind unless the file says what it is.
      if (!drillish || programs != gerberDrills || isDrillProgram(f.FileType()) ||
          f.Style == lyDrillDepth) {
        f.GuessedLayerId = g;
        if (onDrill && TQelLayerID(g).IsDrill()) f.DrillDepth = g;
      }
    }
  }
  // Once, not per file: the grid redraws every row.
  UpdateGrid();
}

// Percentage of images with a guess, or with a real layer if UseGuesses is false. Two files on one
// layer count once, so a pass that gives everything the same layer scores low. A set without
// images scores 0.
int32_t TFileGrid::LinkScore(bool UseGuesses) const {
  QStringList ids;
  int32_t images = 0;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    const TImportFile& f = *fList[i];
    if (!f.IsImage()) continue;
    ++images;
    const int32_t v = UseGuesses ? f.GuessedLayerId : f.Layer().ID;
    if (v > 0) ids << QString::number(v);
  }
  if (images == 0) return 0;
  ids.sort();
  int32_t kept = 0;
  // Sorting has put equal IDs side by side. 512 and 1792 may be shared by several files, so each
  // of those counts: guesses 1280, 1281, 1281, 512, 512 over 10 images keep 4 and score 40.
  for (qsizetype i = 0; i < ids.size(); ++i)
    if (i == 0 || ids[i] != ids[i - 1] || ids[i] == QLatin1String("512") ||
        ids[i] == QLatin1String("1792"))
      ++kept;
  return RoundHalfEvenRatio(int64_t{kept} * 100, images);
}

// Picks the text file that mentions the image names most often and leaves its descriptions in the
// image files for pass 7. Returns false when no text names any image.
bool TFileGrid::FindReadMe() {
  const QString common = fList.CommonPart();
  static const QStringList skipped{QStringLiteral(".DOC"), QStringLiteral(".XLS"),
                                   QStringLiteral(".ODT"), QStringLiteral(".ODS"),
                                   QStringLiteral(".PDF"), QStringLiteral(".APT"),
                                   QStringLiteral(".APR"), QStringLiteral(".APR_LIB"),
                                   QStringLiteral(".REP")};
  // Each text file is searched once per mode; matching the best one "once more" applies what its
  // search found again, which leaves the same texts as searching it again would.
  QHash<qsizetype, std::vector<TReadMeMatch>> found;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (f.FileType() != ftText || skipped.contains(f.Ext().toUpper())) continue;
    // The reference is good only until the next insertion into the hash, so it must not be kept
    // beyond this round.
    std::vector<TReadMeMatch>& runs = found[i];
    const int32_t hits = ReadMeHits(upperLines(f.Stream().data()), common, runs);
    if (hits > 0) f.ReadMeMatchCnt = hits;
  }
  const qsizetype best = fList.GetIndexOfMaxReadmeHits();
  // The count is stored in the file and could come from an earlier search, so the chosen file must
  // also be one that was searched now.
  if (best < 0 || fList[best]->ReadMeMatchCnt <= 0 || !found.contains(best)) return false;
  int32_t hits = 0;
  // Later text files have overwritten the texts of earlier ones, so the best file's matches are
  // applied once more, in the same order. The last of them is its better mode, and that sets the
  // result.
  for (const TReadMeMatch& run : found[best]) hits = applyReadMe(run);
  return hits > 0;
}

int32_t TFileGrid::ReadMeHits(const QStringList& text,
                              const QString& common,
                              std::vector<TReadMeMatch>& runs) {
  // Mode 0 looks for the full file names, mode 1 for the names without their common part, for
  // lists that shorten them. On a tie the full names win.
  runs = {MatchReadMe(text, 0, common), MatchReadMe(text, 1, common)};
  applyReadMe(runs[0]);
  applyReadMe(runs[1]);
  if (runs[0].hits >= runs[1].hits) {
    runs.push_back(runs[0]);  // run again: its texts stay
    return applyReadMe(runs[0]);
  }
  return runs[1].hits;
}

// Changes nothing in the files, so a match can be applied again without another search. The lines
// must already be upper-cased, since the key is upper-cased and compared as it is.
TReadMeMatch TFileGrid::MatchReadMe(const QStringList& lines,
                                    int32_t mode,
                                    const QString& common) const {
  TReadMeMatch match;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    const TImportFile& f = *fList[i];
    if (!f.IsImage()) continue;
    QString key = f.Name();
    if (mode == 1) removeFirstCI(key, common);
    key = key.toUpper();
    if (key.isEmpty()) continue;  // every line would hold it
    const QStringMatcher matcher(key);
    qsizetype last = -1, at = -1;
    for (qsizetype k = 0; k < lines.size(); ++k) {
      const qsizetype pos = matcher.indexIn(lines[k]);
      if (pos < 0) continue;
      // Every line that holds the name adds a hit, though only the last one supplies the text.
      ++match.hits;
      last = k;  // a later matching line overwrites an earlier one
      at = pos;
    }
    // What remains of the line once the name is cut out is the description: "A1.GBR TOP MASK"
    // leaves " TOP MASK" to be stripped. The line number goes along because NumberInnerLayers can
    // order copper by it.
    if (last >= 0)
      match.files.push_back({i, StripReadMeNoise(QString(lines[last]).remove(at, key.size())),
                             static_cast<int32_t>(last)});
  }
  return match;
}

// Files the match does not mention keep the text of an earlier one, so the order in which matches
// are applied affects the result.
int32_t TFileGrid::applyReadMe(const TReadMeMatch& match) {
  for (const TReadMeMatch::File& m : match.files) {
    fList[m.index]->ReadMeText = m.text;
    fList[m.index]->ReadMeListIndex = m.line;
  }
  return match.hits;
}

void TFileGrid::LinkGuessedLayers() {
  showProgress(static_cast<int32_t>(fList.Count()));
  // Closes the progress display however the function is left, early returns and exceptions
  // included.
  const auto close = qScopeGuard([this] { closeProgress(); });
  // The board must have its inner layers before files are linked to them, so the count is reported
  // first.
  ReportBoardLayerCount();
  UpdateGrid();
  if (OnBeforeAutoLink) OnBeforeAutoLink();
  // Silent links ask nothing, so the grid, which redraws every row, is refreshed once at the end;
  // the holders spare a pass over the set per link.
  LayerHolders holders(fList);
  QString drillLayersFull;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (f.GuessedLayerId > 0) {
      // LinkMethod is set only if this step changed the layer; a file that already had its layer
      // keeps the method recorded for it.
      const int32_t before = f.Layer().ID;
      linkInStep(i, f.GuessedLayerId, true, &holders, drillLayersFull);
      // A drill file takes the next free drill layer rather than the one guessed.
      if (f.Layer().ID > 0 && f.Layer().ID != before) f.LinkMethod = guessMethod(f);
    }
    stepProgress();
  }
  UpdateGrid();
  if (OnAfterAutoLink) OnAfterAutoLink();
  if (OnLayersReq) OnLayersReq();
  ReportBoardLayerCount();
  tellDrillLayersFull(drillLayersFull);
}

// Links the files that still have no layer by the rules of the chosen filter; without a filter
// nothing happens. Unlike LinkGuessedLayers it links with the silent argument false, so the grid
// is refreshed after each file.
void TFileGrid::LinkByFilter() {
  const TLinkFilter* filter = Filter();
  if (!filter) return;
  showProgress(static_cast<int32_t>(fList.Count()));
  const auto close = qScopeGuard([this] { closeProgress(); });
  UpdateGrid();
  if (OnBeforeAutoLink) OnBeforeAutoLink();
  const bool brenvik = filter->Name() == QLatin1String("Brenvik");
  int32_t unrecognized = 0;
  QString drillLayersFull;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (f.Layer().ID > 0) continue;
    if (f.IsImage()) {
      const int32_t target = f.FileType() == ft356 ? 4168 : filter->LayerOf(f.Name());
      if (target <= 0) {
        ++unrecognized;
      } else if (linkInStep(i, target, false, nullptr, drillLayersFull) == lrQuit) {
        tellDrillLayersFull(drillLayersFull);
        return;
      } else if (f.Layer().ID > 0) {
        f.LinkMethod = QStringLiteral("Filter ") + filter->Name();
      }
    } else {
      const QString ext = f.Ext().toUpper();
      // With the Brenvik filter only documents, .356 and .TXT files go to layer 128 and the rest
      // stay unlinked; with any other filter every file that is not an image goes there.
      if (isDocumentExt(ext, false) || ext == QLatin1String(".356") || !brenvik ||
          ext == QLatin1String(".TXT")) {
        f.SetLayer(TQelLayerID(128));
        f.UserLinked = true;
      }
    }
    UpdateGrid();
    stepProgress();
  }
  if (unrecognized > 0 && brenvik)
    // "are" on purpose: an earlier "sre" in this text was a typing slip in a message users read.
    ShowMsg(QStringLiteral("There are %1 image files with unrecognized file names.\r\nThese files "
                           "must be linked manually.")
                .arg(unrecognized),
            MsgKind::Warning);
  if (OnAfterAutoLink) OnAfterAutoLink();
  tellDrillLayersFull(drillLayersFull);
}

// Gives files the layers that the old package recorded for the same names. Files already linked by
// name are not passed over here, and names the package does not know are left as they are.
void TFileGrid::LinkByOldMos() {
  showProgress(static_cast<int32_t>(fList.Count()));
  const auto close = qScopeGuard([this] { closeProgress(); });
  QString drillLayersFull;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    TImportFile& f = *fList[i];
    if (!f.IsImage()) continue;
    const TOldMosLayer* layer = fOldMos->GetOldMosLayerByName(f.Name());
    if (layer && layer->IdLayer() > 0 &&
        linkInStep(i, layer->IdLayer(), false, nullptr, drillLayersFull) == lrQuit)
      break;
    stepProgress();
  }
  tellDrillLayersFull(drillLayersFull);
}

// An odd copper count is rounded up, so 5 is reported as 6. The board is only ever asked to grow:
// counts of 2 or less, or not above fCopperLayers, are not reported, which makes repeated calls
// harmless. A negative count is ignored.
void TFileGrid::ReportBoardLayerCount() {
  int32_t lc = fList.LayerCount;
  if (lc < 0) return;
  if (lc % 2 != 0) ++lc;
  if (lc > 2 && OnSetBoardLayerCount && lc > fCopperLayers) {
    OnSetBoardLayerCount(lc);
    fCopperLayers = lc;
  }
}
