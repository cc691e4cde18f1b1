// Linking by hand: the one operation every link goes through, unlinking, allocation of drill and
// user layers, drill depths, duplicates, the popups' choices and saving the links as a filter.

#include "fileset/FileGrid.h"
#include "fileset/FileGridLayerHolders.h"

#include "backend/dmAccessZIV.h"
#include "platform/AppPaths.h"
#include "platform/Codec1252.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"

#include <QBuffer>
#include <QFile>

#include <cmath>
#include <vector>

namespace {

// The 32 drill layers form two blocks of 16: 512 to 527 for plated and 528 to 543 for unplated
// holes, as nextAvailableDrillLayer hands them out.
bool isDrillLayer(int32_t id) {
  return id >= 512 && id <= 543;
}

bool isDrillProgram(TFileType t) {
  return t == ftSiebMeyer || t == ftDrill || t == ftExcellon;
}

QString layerName(int32_t id) {
  return TQelLayerID(id).LayerName();
}

}  // namespace

// The form for a single link: without holders, every question about who holds a layer is answered
// by a pass over the set.
int32_t TFileGrid::PerformFileLink(qsizetype FileListIndex, int32_t NewLayerID, bool silent) {
  return performFileLink(FileListIndex, NewLayerID, silent, nullptr);
}

// Works in a fixed order: settle an existing link of this file, settle a conflict with the
// target's holder, allocate a user or drill layer, then ask the owner through OnLinkFile. Only the
// owner's success changes the file's layer. The index is not checked here; LayerMenuChosen and
// OtherTargetChosen check it before they call. lrKept and lrQuit come only from the conflict
// question.
int32_t TFileGrid::performFileLink(qsizetype FileListIndex, int32_t NewLayerID, bool silent, LayerHolders* holders) {
  TImportFile* file = fList[FileListIndex];
  const int32_t cur = file->Layer().ID;
  int32_t target = NewLayerID;
  if (cur == target) return lrDone;
  file->LinkMethod.clear();  // automatic linking names its rule once the link is made

  // Both ways give the indices in ascending order and test the layer a file has now, so the result
  // does not depend on whether holders was passed.
  const auto holdersOf = [&](int32_t layer) {
    if (holders) return holders->Of(layer);
    std::vector<qsizetype> found;
    for (qsizetype i = 0; i < fList.Count(); ++i)
      if (fList[i]->Layer().ID == layer) found.push_back(i);
    return found;
  };
  const auto holderOf = [&](int32_t layer) -> qsizetype {
    for (const qsizetype i : holdersOf(layer))
      if (i != FileListIndex) return i;
    return -1;
  };
  // User and drill layers hold several files; every other layer one.
  const bool singleFileTarget = target > 0 && target != 1792 && !TQelLayerID(target).IsDrill();

  // A file that moves to a single-file layer is unlinked first, so the owner is told about the old
  // layer too. The question comes only when the target is taken. Once it is answered with relink,
  // silent keeps the conflict question below from asking the same thing again.
  if (cur > 0 && singleFileTarget) {
    const qsizetype holder = holderOf(target);
    if (!silent && holder >= 0) {
      if (View.FocusRow) View.FocusRow(FileListIndex);
      const int answer = ShowMsg(
          file->Name() + QStringLiteral(" is already linked to ") + layerName(cur) +
              QLatin1Char('.'),
          MsgKind::Confirm,
          // "linked": a button people read is written in plain English (nothing matches on it).
          {QStringLiteral("&Relink to ") + layerName(target) + QStringLiteral("\r\nThe file (") +
               fList[holder]->Name() + QStringLiteral(") previously linked to ") +
               layerName(target) + QStringLiteral(" will be unlinked."),
           QStringLiteral("&Keep linked to ") + layerName(cur) +
               QStringLiteral("\r\nNo changes anyway")});
      if (answer != mrFirstCommand) return lrDone;
    }
    UnlinkFile(*file);
    silent = true;
  }

  int32_t result = lrDone;
  const qsizetype holder = singleFileTarget ? holderOf(target) : -1;
  if (holder >= 0) {
    // In silent mode this start value stands: the present holder loses the layer without a
    // question.
    int32_t answer = lrReplaced;
    if (!silent) {
      TImportFile* other = fList[holder];
      if (View.HideAllBut) View.HideAllBut(FileListIndex, holder);
      if (OnShowTwoImages) {
        bool viewed = false;
        OnShowTwoImages(file->Stream(), other->Stream(), file->Name(), other->Name(), file->ID(),
                        other->ID(), file->FileType(), other->FileType(), viewed);
        other->Viewed = viewed;
      }
      // The progress window is hidden while the question is open and brought back under the same
      // condition afterwards.
      if (fProgressOpen && View.ProgressVisible) View.ProgressVisible(false);
      const QString h = other->Name(), f = file->Name(), layer = layerName(target);
      MessageRequest request;
      request.kind = MsgKind::Warning;
      request.caption = QStringLiteral("Resolve layer linking conflict");
      request.text = QLatin1Char('"') + h + QStringLiteral("\" (shown in red) is linked to ") +
                     layer + QStringLiteral(",\r\nbut \"") + f +
                     QStringLiteral("\" (shown in cyan) might also belong to this layer.\r\n"
                                    "What would you like to do?");
      request.buttons = {
          QStringLiteral("&Keep\r\n") + h + QStringLiteral(" (red): Keep linked to ") + layer +
              QStringLiteral("\r\n") + f + QStringLiteral(" (cyan): Ignore"),
          QStringLiteral("&Replace\r\n") + h + QStringLiteral(" (red): Unlink and ignore \r\n") +
              f + QStringLiteral(" (cyan): Link to ") + layer,
          QStringLiteral("&Quit\r\n") + h + QStringLiteral(" (red): Keep linked to ") + layer +
              QStringLiteral("\r\nStop now and do not link any more layers")};
      request.defaultIndex = 1;
      request.footer =
          QStringLiteral("Note: Features that are shown in white appear in both files.");
      const int button = ShowMsg(request);
      // The answers count from mrFirstCommand in the order of the buttons: +1 is Replace, +2 is
      // Quit. Anything else counts as Keep, the answer that changes no link.
      answer = button == mrFirstCommand + 1   ? lrReplaced
               : button == mrFirstCommand + 2 ? lrQuit
                                              : lrKept;
      if (OnResetColors) OnResetColors();
      if (fProgressOpen && View.ProgressVisible) View.ProgressVisible(true);
    }
    // A question is put only for a file that had no link, because relinking has set silent above.
    // Keep and Quit therefore leave both files linked as they were.
    if (answer != lrReplaced) return answer;
    // Takes the layer from every file that holds it, not just from the one named in the question.
    // holdersOf returns its own list, so unlinking does not disturb the loop.
    for (const qsizetype i : holdersOf(target)) UnlinkFile(*fList[i]);
    UpdateGrid();
    result = lrReplaced;
  }

  if (target == 1792) {
    target = nextAvailableUserLayer(holders);
    // All user layers taken: the message was shown and the file keeps the link it has. Handing
    // the owner layer 0 instead would silently drop a link the file already had, and the set
    // would then count the file as linked while nothing shows it.
    if (target == 0) return result;
  }
  // A file coming from outside the drill layers gets the first free plated layer, whatever drill
  // layer was asked for. With 512 taken, a request for 530 is linked to 513. If all 16 are taken
  // this throws, and the file keeps the layer it had.
  if (TQelLayerID(target).IsDrill() && !TQelLayerID(cur).IsDrill())
    target = nextAvailableDrillLayer(true, holders);
  // Tests NewLayerID, not target, because the allocation above may have replaced the layer that
  // was asked for. The request for 530 thus leaves depth 765 on a file linked to 513, while a
  // request for 512 leaves 512.
  if (TQelLayerID(NewLayerID).IsDrill())
    file->DrillDepth = NewLayerID >= 528 && NewLayerID <= 543 ? 765 : NewLayerID;
  else
    file->DrillDepth = 0;

  int32_t prev = cur;
  if (prev == 148) prev = 4160;
  if (prev == 149) prev = 4161;
  bool success = false;
  int32_t actual = NewLayerID;
  // The owner knows "no layer" as 0, so -1 is raised to 0 for the call, while the file itself
  // stores -1. Without a handler success stays false and the file's layer does not change.
  if (OnLinkFile)
    OnLinkFile(file->Stream(), file->Name(), file->ID(), std::max(target, 0), prev,
               file->FileType(), success, actual);
  if (success) {
    // The owner may settle on another layer by writing to actual. If it leaves actual alone,
    // target counts, since it holds the allocated number: for a request of 1792 with 1792 taken,
    // the file gets 1793.
    file->SetLayer(TQelLayerID(actual != NewLayerID ? actual : target));
    file->UserLinked = target > 0;
    // Enters the new link at once, so that the next file of the same pass finds this layer taken.
    if (holders) holders->Linked(FileListIndex);
  }
  return result;
}

int32_t TFileGrid::linkInStep(qsizetype FileListIndex,
                              int32_t NewLayerID,
                              bool silent,
                              LayerHolders* holders,
                              QString& drillLayersFull) {
  // A set can hold more drill programs than there are plated drill layers: those beyond stay
  // unlinked rather than end the step, so that the files after them still link and the window
  // still finishes adding the set (a raised limit would end both). The unplated drill layers take no
  // overflow: the board reads the holes on them as unplated.
  try {
    return performFileLink(FileListIndex, NewLayerID, silent, holders);
  } catch (const EDrillLayersFull& e) {
    // Kept instead of shown, so that one message can follow the whole step through
    // tellDrillLayersFull. A later overflow only overwrites the text.
    drillLayersFull = e.Message();
    return lrDone;
  }
}

// An empty message means that no drill file was left over, and nothing is shown.
void TFileGrid::tellDrillLayersFull(const QString& message) {
  if (!message.isEmpty()) ShowMsg(message, MsgKind::Error);
}

void TFileGrid::UnlinkFile(TImportFile& file) {
  bool success = false;
  int32_t actual = 0;
  if (OnLinkFile)
    OnLinkFile(file.Stream(), file.Name(), file.ID(), 0, file.Layer().ID, file.FileType(),
               success, actual);
  // The layer is given up only when the owner agrees; the drill depth below is cleared either way.
  if (success) {
    file.SetLayer(TQelLayerID(-1));
    file.LinkMethod.clear();
  }
  file.DrillDepth = 0;
}

int32_t TFileGrid::NextAvailableDrillLayer(bool Plated) const {
  return nextAvailableDrillLayer(Plated, nullptr);
}

int32_t TFileGrid::nextAvailableDrillLayer(bool Plated, const LayerHolders* holders) const {
  const int32_t first = Plated ? 512 : 528;
  // The lowest free number wins, so gaps left by unlinked files are filled again: with 512 and 514
  // taken, 513 is returned.
  for (int32_t id = first; id < first + 16; ++id)
    if (holders ? !holders->IsLinked(id) : !fList.IsLinked(id)) return id;
  throw EDrillLayersFull(QStringLiteral("Attempt to allocate more than 16 drill files"));
}

int32_t TFileGrid::NextAvailableDrillLayer(int32_t FileID, bool Plated) const {
  const TImportFile* f = FileByID(FileID);
  // A file already on a drill layer keeps it, and Plated is not looked at. Only other files, and
  // unknown ids, are given a free layer.
  if (f && isDrillLayer(f->Layer().ID)) return f->Layer().ID;
  return NextAvailableDrillLayer(Plated);
}

int32_t TFileGrid::NextAvailableUserLayer() const {
  return nextAvailableUserLayer(nullptr);
}

// Returns 0 when 1792 to 1799 are all taken; callers must treat that as "no layer" and not link to
// it.
int32_t TFileGrid::nextAvailableUserLayer(const LayerHolders* holders) const {
  for (int32_t id = 1792; id <= 1799; ++id)
    if (holders ? !holders->IsLinked(id) : !fList.IsLinked(id)) return id;
  // Within a pass only the first failure shows the message. Without holders every failing call
  // shows it.
  if (holders && !holders->FirstToldUserLayersFull()) return 0;
  ShowMsg(QStringLiteral("There are already 8 user layers allocated, which is the maximum "
                         "supported.\r\nIf you need to link additional files to user layers, you "
                         "must first unlink one or more of the allocated user layers."),
          MsgKind::Error);
  return 0;
}

void TFileGrid::ChangeDrillDepth(int32_t FileID, int32_t DrillDepth) {
  TImportFile* f = FileByID(FileID);
  if (!f) return;
  // A drill program without a drill layer is given a plated one first, which throws when none is
  // free. The layer is set directly on the file, without asking OnLinkFile. Files of other types
  // are left alone.
  if (!isDrillLayer(f->Layer().ID)) {
    if (!isDrillProgram(f->FileType())) return;
    f->SetLayer(TQelLayerID(NextAvailableDrillLayer(true)));
  }
  f->DrillDepth = DrillDepth;
  f->UserLinked = true;
  UpdateGrid();
}

// The copy gets its own id and its own buffer with the same bytes, so either file can go without
// the other. The new layer is set without checking whether it is taken and without OnLinkFile.
// Returns -1 for an unknown id.
int32_t TFileGrid::DuplicateFile(int32_t OldFileID, int32_t NewLayerID) {
  const TImportFile* old = FileByID(OldFileID);
  if (!old) return -1;
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(old->Stream().data());
  auto copy = std::make_unique<TImportFile>(NextAvailableFileID(), old->FullName(),
                                            old->FileType(), std::move(buffer));
  copy->SetLayer(TQelLayerID(NewLayerID));
  copy->Report = old->Report;
  // The id is read before the move, since copy no longer holds the file afterwards.
  const int32_t id = copy->ID();
  addFileObject(std::move(copy));
  UpdateGrid();
  return id;
}

// Builds one section of the filters file: for each linked image file the layer number as key and
// the distinctive part of its name as value, then the drill settings that differ from their
// defaults. In shared mode the local file is only a working copy, filled from the shared text
// first, posted back as a whole at the end and then removed.
void TFileGrid::CreateFilter(float DrillScale, int32_t DrillRot, bool DrillMirror) {
  const QString common = fList.CommonPart();
  TIniFile config(ConfigIniPath());
  TdmAccessZIV* access = Access ? Access : dmAccessZIV;
  const bool shared = config.ReadBool(QStringLiteral("Import"), QStringLiteral("SharedFilters"),
                                      true) &&
                      access && !access->OfflineMode();
  const QString workingCopy = FiltersIniPath();
  if (shared) {
    QString text = access->SharedImportFilters();
    if (!text.isEmpty()) {
      // The shared text is one line in which "#NL#" stands for each line break; the reverse step
      // is done before posting.
      text.replace(QLatin1String("#NL#"), QLatin1String("\r\n"));
      QFile f(workingCopy);
      // A failed write must stop here: going on would build on an old or partial working copy and
      // post that back for everyone.
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
          f.write(Codec1252::encode(text)) < 0)
        throw EFileError(QStringLiteral("Cannot write %1").arg(workingCopy));
    }
  }

  QStringList keys, values;
  for (qsizetype i = 0; i < fList.Count(); ++i) {
    const TImportFile* f = fList[i];
    if (!f->IsImage() || f->Layer().ID <= 0) continue;
    QString suffix = f->Name();
    const qsizetype at = common.isEmpty() ? -1 : suffix.indexOf(common);
    if (at >= 0) suffix.remove(at, common.size());
    suffix = suffix.trimmed();
    // Every drill layer is written as 766, so the filter does not record which drill number a file
    // happened to get.
    const QString base =
        f->Layer().IsDrill() ? QStringLiteral("766") : QString::number(f->Layer().ID);
    QString key = base;
    // Keys must differ within a section: three drill files become 766, 766.1 and 766.2.
    for (int n = 1; keys.contains(key); ++n) key = base + QLatin1Char('.') + QString::number(n);
    keys << key;
    values << suffix.toUpper();
  }
  if (keys.isEmpty()) return;
  // The file is shared with every client: numbers in it are always written with a ".".
  if (std::fabs(double(DrillScale) - 1.0) > 0.00001) {
    keys << QStringLiteral("DrillScale");
    values << FormatFloat(QStringLiteral("0.0####"), double(DrillScale));
  }
  if (DrillRot != 0) {
    keys << QStringLiteral("DrillRot");
    values << QString::number(DrillRot);
  }
  if (DrillMirror) {
    keys << QStringLiteral("DrillMirror");
    values << QStringLiteral("1");
  }

  TIniFile filters(workingCopy);
  if (!filters.ValueExists(QStringLiteral("SETTINGS"), QStringLiteral("Version")))
    filters.WriteInteger(QStringLiteral("SETTINGS"), QStringLiteral("Version"), 1);
  TextRequest request;
  request.caption = QStringLiteral("Create link filter");
  request.prompt = QStringLiteral("Filter name:");
  request.value = QStringLiteral("NewFilter");
  QString name;
  // Asks until the name is not yet a section, so an existing filter is not written into.
  // Cancelling or a blank name ends without saving the rules.
  for (;;) {
    if (!InputQuery(request, name) || name.trimmed().isEmpty()) return;
    if (!filters.SectionExists(name)) break;
    request.prompt = QStringLiteral("Filter exists. New filter name:");
    request.value = name;
  }
  config.WriteBool(QStringLiteral("ImportFilters"), name, true);
  for (qsizetype i = 0; i < keys.size(); ++i) filters.WriteString(name, keys[i], values[i]);
  if (shared) {
    QString text = filters.ToText();
    text.replace(QLatin1String("\r\n"), QLatin1String("#NL#"));
    access->PostSharedImportFilters(text);
    QFile::remove(workingCopy);
  }
  RefreshFilters();
}

void TFileGrid::SetCopperLayers(int32_t Value) {
  if (Value == fCopperLayers) return;
  // Set before the callback, so that a handler which calls back with the same value returns at
  // once.
  fCopperLayers = Value;
  if (View.CopperLayersChanged) View.CopperLayersChanged(Value);
  fList.LayerCount = Value;
  ReportBoardLayerCount();
}

void TFileGrid::LayerMenuChosen(qsizetype index, int32_t tag) {
  if (index < 0 || index >= fList.Count()) return;
  TImportFile* f = fList[index];
  // A file with a drill depth only changes its depth: the tag goes to OnDepthChange, not to the
  // linking. A tag of 0 or below takes the linking path for every file.
  if (tag <= 0 || f->DrillDepth <= 0)
    PerformFileLink(index, tag, false);
  else if (OnDepthChange)
    OnDepthChange(f->ID(), tag);
  UpdateGrid();
}

TOtherTargets TFileGrid::OtherTargets(qsizetype index) const {
  TOtherTargets t;
  if (index < 0 || index >= fList.Count()) return t;
  const TImportFile* f = fList[index];
  const TFileType ft = f->FileType();
  // Documentation and Unlink exclude each other: a file must lose its link before it is offered
  // another use. An unlinked text file is offered all three uses, a ft356 file documentation and
  // netlist only.
  t.Documentation = f->Layer().ID <= 0;
  t.Assembly = t.Documentation && ft != ftHpgl && ft != ftDXF && ft != ft356;
  t.Netlist = t.Documentation && (ft == ftText || ft == ft356);
  t.Unlink = f->Layer().ID > 0;
  t.FirstIsDocumentation = t.Documentation && t.Assembly;
  return t;
}

void TFileGrid::OtherTargetChosen(qsizetype index, int32_t tag) {
  if (index < 0 || index >= fList.Count()) return;
  TImportFile* f = fList[index];
  bool success = true;
  const auto link = [&](int32_t layer, TFileType ft) {
    // Success starts as true for tags that need no owner, and is reset here so that a missing
    // handler or a refusal leaves the file as it was.
    success = false;
    int32_t actual = layer;
    if (OnLinkFile)
      OnLinkFile(f->Stream(), f->Name(), f->ID(), layer, f->Layer().ID, ft, success, actual);
  };
  switch (tag) {
    case 147:
      link(147, ftBOM);
      break;
    case 148:
    case 149:
      // The owner is given 4240 or 4241, while the file stores the tag itself, 148 or 149, further
      // down.
      link(tag == 148 ? 4240 : 4241, ftPnP);
      if (success) f->SetFileType(ftPnP);
      break;
    case 4168:
      link(4168, ft356);
      break;
    case 1792:
      PerformFileLink(index, 1792, false);
      UpdateGrid();
      f->UserLinked = true;
      // Returns early because PerformFileLink has stored the layer it allocated, say 1794; the
      // common end would overwrite that with 1792.
      return;
    case -1: {
      const int32_t id = f->Layer().ID;
      // For these layers the owner is told through PerformFileLink. For other layers only the
      // file's own entry is set to -1 below.
      if ((id >= 1792 && id <= 1799) || (id >= 4240 && id <= 4301))
        PerformFileLink(index, -1, false);
      break;
    }
    default:
      break;
  }
  if (success) {
    f->SetLayer(TQelLayerID(tag));
    f->UserLinked = tag > 0;
    UpdateGrid();
  }
}
