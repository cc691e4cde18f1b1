/*
 * Builds the rows of the frame manager's list from the loaded stencil frames and carries out the
 * user's actions on them: filter, delete, switch active, download and upload of the frame's Gerber
 * file. Deleting and switching go to the server first and then reload the list passed in, so the
 * server's answer and not a local edit decides what the list holds. Download and upload share one
 * file name made from the frame's ID and one rule for the job folder, so a file saved there by one
 * is found there by the other.
 */
#include "stencil/uStencilFrameManager.h"

#include "backend/ZivRecords.h"
#include "backend/dmBrowserZIV.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilFrameTree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kGerberFilter = QStringLiteral("Gerber files (*.gbr);;All files (*)");

}  // namespace

// Returns false, with Rows untouched, when an allowOffice user has no owned frame in the list. The
// rows keep plain pointers into Frames, so they are good only as long as the list keeps those
// objects; build them again after a reload.
bool FrameManagerRows(const TStencilFrameList& Frames,
                      const StencilFrameUser& User,
                      std::vector<FrameManagerRow>& Rows) {
  bool owned = false;
  for (qsizetype i = 0; i < Frames.Count() && !owned; ++i) owned = Frames.Items(i)->OwnerId() != 0;
  if (User.allowOffice && !owned) {
    ShowMsg(QStringLiteral("You have no frames listed for your company. Click \"Add new\" to "
                           "create a frame for your "
                           "company."),
            MsgKind::Information);
    return false;
  }
  Rows.clear();
  FrameTreeUser treeUser;
  treeUser.allowOffice = User.allowOffice;
  treeUser.officeId = User.officeId;
  const bool ownFrames = CompanyHasOwnFrames(Frames);
  for (qsizetype i = 0; i < Frames.Count(); ++i) {
    const TStencilFrame& f = *Frames.Items(i);
    if (f.Id() == 1 || f.Id() == 2) continue;
    // With allowOffice set, only frames with an owner get a row; otherwise the ownerless ones are
    // listed as well.
    if (User.allowOffice && f.OwnerId() == 0) continue;
    FrameManagerRow row;
    row.frame = &f;
    row.id = f.Id();
    row.caption = f.Name();
    // The boxes show and hide frames in the designer, as the help above them says. A standard
    // frame beside the company's own is never listed there: ticked for its Active flag, its box
    // would say it is shown when it is not, and the server refuses a customer's switch of it.
    const bool offeredWhenActive =
        StencilFrameOffered(f, treeUser, ownFrames || f.OwnerId() != 0, false);
    row.checked = f.Active() && offeredWhenActive;
    row.fixed = !offeredWhenActive;
    // IDs below 100 get no size, thickness, reduction, company or ID text: 99 shows its name
    // alone, 100 shows its values.
    row.red = f.Id() < 100;
    row.grey = !row.checked;
    if (!row.red) {
      if (f.SizeX() > 0)
        row.size = QString::number(Round(f.SizeX())) + QLatin1Char('x') +
                   QString::number(Round(f.SizeY()));
      if (f.DefThick() > 0) row.thickness = QString::number(f.DefThick());
      // The reduction is stored as a positive number and shown with a minus: 10 becomes "-10".
      // Zero or less leaves the column empty.
      if (f.DefRed() > 0) row.reduction = QStringLiteral("-") + QString::number(f.DefRed());
      if (User.allowOffice) {
        row.company = f.CompanyName();
        row.idText = QString::number(f.Id());
      }
    }
    Rows.push_back(row);
  }
  return true;
}

// Company and ID text are filled only for allowOffice users and not for red rows; elsewhere the
// filter can match on the caption alone.
bool FrameManagerRowMatches(const FrameManagerRow& Row, const QString& Filter) {
  if (Filter.isEmpty()) return true;
  return Row.company.contains(Filter, Qt::CaseInsensitive) ||
         Row.caption.contains(Filter, Qt::CaseInsensitive) ||
         Row.idText.contains(Filter, Qt::CaseInsensitive);
}

bool DeleteManagedFrame(TStencilFrameList& Frames,
                        const TStencilFrame& Frame,
                        const StencilFrameUser& User) {
  // The server refuses it too; asking first spares the user a question whose answer cannot count.
  if (Frame.OwnerId() != User.brvCoId) {
    ShowMsg(QStringLiteral("You may not delete a frame which is not owned by your company."),
            MsgKind::Information);
    return false;
  }
  MessageRequest q;
  q.text = QStringLiteral("Are you sure you want to delete the frame named: ") + Frame.Name() +
           QStringLiteral("? - You can´t undo this.");
  q.kind = MsgKind::Information;
  q.buttons = {QStringLiteral("&Yes"), QStringLiteral("&No")};
  // Yes is the first button, so any other result leaves the frame alone.
  if (ShowMsg(q) != mrFirstCommand) return false;
  dmBrowserZIV().DeleteStencilFrame(Frame.Id());
  LoadStencilFrames(Frames);
  return true;
}

void SetManagedFrameActive(TStencilFrameList& Frames, TStencilFrame& Frame, bool Active) {
  // The change is made on a copy, so the list's own entry keeps its state until the reload.
  TStencilFrame sent = Frame;
  sent.SetActive(Active);
  TZivStencilFrame r;
  StencilFrameToRecord(sent, r);
  // A refused change leaves the list as the server has it.
  dmBrowserZIV().UpdateStencilFrame(r, Frame.Id());
  LoadStencilFrames(Frames);
}

// Frame 1234 gives "1234-pf.gbr".
QString StencilFrameFileName(int32_t FrameId) {
  return QString::number(FrameId) + QStringLiteral("-pf.gbr");
}

QString StencilFrameFolder(const TIniFile& Ini) {
  return Ini.ReadString(QStringLiteral("Stencil"), QStringLiteral("FrameFolder"), QString());
}

namespace {
// The workstation's job folder when it is set and exists: files go there and come from there
// without a dialog.
QString existingJobFolder(const QString& Folder) {
  // An empty result tells the callers to use a dialog, also when the set folder does not exist.
  return !Folder.isEmpty() && QFileInfo(Folder).isDir() ? Folder : QString();
}
}  // namespace

QString DownloadManagedFrame(int32_t FrameId, const QString& Folder) {
  std::unique_ptr<QBuffer> file;
  // An empty file counts as no file.
  if (!DownloadFrameGerber(FrameId, file) || !file || file->size() == 0) {
    // "your": the slip of a word in a shown text is mended as a misspelling is.
    ShowMsg(QStringLiteral("No frame file found for this file. Contact your sales office or Tarnis Support."),
            MsgKind::Error);
    return QString();
  }
  const QString jobFolder = existingJobFolder(Folder);
  const QString path = !jobFolder.isEmpty()
                           ? QDir(jobFolder).filePath(StencilFrameFileName(FrameId))
                           : AskSaveFileName(QStringLiteral("Save your stencil frame."), kGerberFilter,
                                             StencilFrameFileName(FrameId), QString());
  if (path.isEmpty()) return QString();
  QFile out(path);
  // Opening for writing empties a file already at that path. A short write or an error gives a
  // count other than the file's size and ends in the message.
  if (!out.open(QIODevice::WriteOnly) || out.write(file->data()) != file->size()) {
    ShowMsg(QStringLiteral("The frame file could not be written to %1: %2")
                .arg(QDir::toNativeSeparators(path), out.errorString()),
            MsgKind::Error);
    return QString();
  }
  return path;
}

// Looks in the job folder if there is one, else for the file in the current directory, else asks.
// With a job folder the other two places are not tried, and a file absent there returns false.
bool UploadManagedFrame(int32_t FrameId, const QString& Folder) {
  const QString name = StencilFrameFileName(FrameId);
  const QString jobFolder = existingJobFolder(Folder);
  QString path;
  if (!jobFolder.isEmpty()) {
    path = QDir(jobFolder).filePath(name);
  } else if (QFileInfo(QDir::current().filePath(name)).isFile()) {
    path = QDir::current().filePath(name);
  } else {
    path = AskOpenFileName(QStringLiteral("Upload stencil frame"), kGerberFilter, name, QString());
    if (path.isEmpty()) return false;
    // Only a file picked by hand is checked, and the ID may stand anywhere in its name: for frame
    // 412, "panel412.gbr" passes without a question.
    if (!QFileInfo(path).fileName().contains(QString::number(FrameId))) {
      MessageRequest q;
      q.text = QStringLiteral(
          "Filename and id of frame does not match. Are you sure you want to upload the frame?");
      q.kind = MsgKind::Confirm;
      q.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
      if (ShowMsg(q) != mrFirstCommand) return false;
    }
  }
  if (!QFileInfo(path).isFile()) return false;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    ShowMsg(QStringLiteral("The file %1 could not be read: %2")
                .arg(QDir::toNativeSeparators(path), in.errorString()),
            MsgKind::Error);
    return false;
  }
  QBuffer data;
  // The data must be set before the buffer is opened, since QBuffer ignores setData while open.
  data.setData(in.readAll());
  data.open(QIODevice::ReadOnly);
  return UploadFrameGerber(FrameId, data);
}
