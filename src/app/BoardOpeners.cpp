#include "app/BoardOpeners.h"

#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "board/QelStream.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "widgets/DocumentRegistry.h"
#include "viewer/fraQelVwr.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

constexpr char kNativeMagic[] = "BINQEL";

std::unique_ptr<QWidget> frameOf(std::unique_ptr<TQelBoard> board, QBuffer* package) {
  auto frame = std::make_unique<TfraQelVwr>();
  frame->SetFileMode(fmOther);
  frame->SetBoard(std::move(board));
  if (package && package->size() > 0) frame->SetZipStream(package);
  return frame;
}

// Product files, archives and single CAM files: the opener reads them into one board.
std::unique_ptr<QWidget> openCamFile(const QString& path) {
  std::unique_ptr<TQelBoard> board;
  std::unique_ptr<QBuffer> package;
  // Damaged files, and files of an archive that could not have the layer they claimed: the user
  // must know which before working with the board.
  ShowOpenWarnings(TQelOpenFile::OpenFile(board, path, package), path);
  if (!board || board->StepIsEmpty())
    throw Exception(QStringLiteral("\"%1\" holds nothing that can be shown").arg(QFileInfo(path).fileName()));
  return frameOf(std::move(board), package.get());
}

// A file the content tests know nothing of: a native board stream, or nothing we read.
std::unique_ptr<QWidget> openNative(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  if (!file.peek(int(sizeof kNativeMagic - 1)).startsWith(kNativeMagic))
    throw Exception(QStringLiteral("\"%1\" is not a file this program reads").arg(QFileInfo(path).fileName()));
  return frameOf(TQelParser::ParseQel(file), nullptr);
}

std::unique_ptr<QWidget> openProductNumber(const QString& number) {
  if (dmBrowserZIV().GetProductId(number) <= 0)
    throw Exception(QStringLiteral("There is no product with the number %1").arg(number));
  auto frame = std::make_unique<TfraQelVwr>();
  frame->SetFileMode(fmOther);
  frame->SetProdNr(number);
  // A product without a board opens no tab, and the user learns why.
  if (!frame->NoBoardReason().isEmpty()) throw Exception(frame->NoBoardReason());
  // Without a board the frame has told the user why (no package on the server).
  if (!frame->Board()) return nullptr;
  return frame;
}

}  // namespace

void RegisterBoardOpeners(DocumentRegistry& registry) {
  for (TFileType kind : {ftQEL, ftZip, ftGerber, ftXGerber, ftXGbrNoApt, ftDrill, ftXYR})
    registry.RegisterFileOpener(kind, openCamFile);
  registry.RegisterFileOpener(ftOther, openNative);
  registry.RegisterProductOpener(openProductNumber);
}
