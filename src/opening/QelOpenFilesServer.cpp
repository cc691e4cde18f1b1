// Opening from disk and from the application server; neighbouring products and mixes.

#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/ZipHelpers.h"
#include "product/ProductBackend.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>

namespace {

// Replaces what AStream holds by ABytes, leaving it open at position 0.
void loadStream(QBuffer& AStream, const QByteArray& ABytes) {
  // QBuffer ignores setData while it is open, so without the close the old contents would stay.
  if (AStream.isOpen()) AStream.close();
  AStream.setData(ABytes);
  AStream.open(QIODevice::ReadWrite);
}

// Callers count on this not returning: the code after their check goes on with an id above 0.
[[noreturn]] void raiseNotFound(const QString& AProductNumber) {
  throw EProductNotFoundException(QStringLiteral("Unable to locate product data for product ") +
                                  AProductNumber);
}

int32_t productIdOf(const QString& AProductNumber) {
  return requireProductBackend().GetProductId(AProductNumber);
}

}  // namespace

TQelOpened TQelOpenFile::OpenFile(std::unique_ptr<TQelBoard>& ABoard,
                                  const QString& AFileName,
                                  std::unique_ptr<QBuffer>& AZipStream) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"") + AFileName + QStringLiteral("\": ") +
                     file.errorString());
  auto stream = std::make_unique<QBuffer>();
  stream->setData(file.readAll());
  stream->open(QIODevice::ReadWrite);
  // Has to come before OpenStream, so that a name left from an earlier opening does not become the
  // cache name of this file.
  SetQelOpenCacheName(QString());
  TQelOpened opened =
      OpenStream(ABoard, AFileName, *stream, false, QString(), fpNonGraphic, QString(), 0);
  // A file named as one of ours that holds nothing we read would otherwise open as an empty
  // board without a word.
  if (!Opens(opened.FileType) && IsOwnFileName(AFileName))
    throw ENotSupportedException(NotValidText(AFileName));
  // For other file types, and when something raised above, the caller's AZipStream keeps what it
  // held.
  if (opened.FileType == ftZip || opened.FileType == ftQEL) AZipStream = std::move(stream);
  return opened;
}

TQelOpened TQelOpenFile::OpenProduct(std::unique_ptr<TQelBoard>& ABoard,
                                     const QString& AProductNumber,
                                     QBuffer& AMemoryStream,
                                     TFilePreserve fp,
                                     const QString& BVText,
                                     int32_t RouteWidth,
                                     bool /*NrIsID: the number is always looked up*/) {
  // A copy is needed because the download overwrites AMemoryStream. It is taken only when a panel
  // is shown and the stream holds something; otherwise the earlier contents are simply replaced.
  std::unique_ptr<QBuffer> kept;
  if (ABoard && dynamic_cast<TQelStepContainer*>(ABoard->Step()) && AMemoryStream.size() > 0) {
    kept = std::make_unique<QBuffer>();
    kept->setData(AMemoryStream.data());
    kept->open(QIODevice::ReadWrite);
  }
  // Holds ABoard by reference because OpenStream may put another board there: the one present at
  // the end is set idle, also when the lookup or the download raises.
  const auto idle = qScopeGuard([&ABoard] {
    if (ABoard && ABoard->Step()) ABoard->Step()->SetLoadStage(LSIdle);
  });
  if (ABoard && ABoard->Step()) ABoard->Step()->SetLoadStage(LSDownloading);
  const int32_t id = productIdOf(AProductNumber);
  if (id <= 0) raiseNotFound(AProductNumber);
  const std::unique_ptr<QBuffer> fetched = requireProductBackend().GetProduct(id);
  if (ABoard && ABoard->Step()) ABoard->Step()->SetLoadStageInfo(AProductNumber);
  loadStream(AMemoryStream, fetched ? fetched->data() : QByteArray());
  TQelOpened opened =
      OpenStream(ABoard, AProductNumber, AMemoryStream, true, QString(), fp, BVText, RouteWidth);
  // Merged only after the opening, so the opener sees the members of the new product alone.
  if (kept) ZipMergeAll(kept.get(), &AMemoryStream);
  return opened;
}

void TQelOpenFile::DownloadFile(const QString& ProductNumber,
                                QBuffer& AMemoryStream,
                                QString& Drills,
                                bool NrIsID) {
  // Emptied before anything can raise, whereas AMemoryStream is replaced only at the very end and
  // keeps its contents when the product is not found.
  Drills.clear();
  ProductBackend& backend = requireProductBackend();
  int32_t id = 0;
  // The text is used directly as an id only when NrIsID is set and it is a whole number; "12345-B"
  // fails the conversion and is looked up as a product number.
  if (!(NrIsID && TryStrToInt(ProductNumber, id))) {
    id = productIdOf(ProductNumber);
    if (id <= 0) raiseNotFound(ProductNumber);
  }
  std::unique_ptr<QBuffer> fetched = backend.GetProductFile(id);
  if (!fetched) {
    // A number with a revision or suffix ("12345-B") is tried once more without it.
    QString number = ProductNumber;
    // With NrIsID only the leading digits are kept, so "12345-B" becomes "12345". A text of digits
    // alone, taken as an id the first time, is now looked up as a product number. The message on
    // failure still names the text the caller gave.
    if (NrIsID) {
      qsizetype digits = 0;
      while (digits < number.size() && number.at(digits).isDigit()) ++digits;
      number.truncate(digits);
    }
    id = productIdOf(number);
    if (id <= 0) raiseNotFound(ProductNumber);
    fetched = backend.GetProductFile(id);
    if (!fetched) raiseNotFound(ProductNumber);
  }
  loadStream(AMemoryStream, fetched->data());
}

int32_t TQelOpenFile::NextProduct(int32_t AProductNumber, int8_t UpOrDown) {
  return NextProduct(AProductNumber, UpOrDown, {});
}

int32_t TQelOpenFile::NextProduct(int32_t AProductNumber,
                                  int8_t UpOrDown,
                                  const std::function<bool()>& Cancelled) {
  ProductBackend& backend = requireProductBackend();
  for (int64_t step = 1; step <= 50; ++step) {
    // The overload without a callback passes an empty function, and calling that would throw.
    if (Cancelled && Cancelled()) break;
    // step is 64 bits wide, so the sum cannot overflow before the range check. From 20 downwards
    // the search asks for 19 to 0, stops at -1 and returns 20.
    const int64_t number = AProductNumber + step * UpOrDown;
    if (number < 0 || number > INT32_MAX) break;
    if (backend.GetProductId(QString::number(number)) > 0) return static_cast<int32_t>(number);
  }
  return AProductNumber;
}

int32_t TQelOpenFile::NextMix(int32_t /*AMixNr*/, int8_t /*UpOrDown*/) {
  throw Exception(QStringLiteral("TQelOpenFile.NextMix not yet supported on ZIREvared"));
}

// Ends in one of three ways: a mix without data gives a new empty panel, a record with an empty
// Frame leaves ABoard untouched, and one with a Frame gives a new board that shows only a message.
// ABoard is assigned once the new board is complete.
void TQelOpenFile::OpenMix(std::unique_ptr<TQelBoard>& ABoard,
                           const QString& AMixNr,
                           QBuffer& /*AMemoryStream*/,
                           TFilePreserve /*fp*/,
                           bool /*ShowFrame*/) {
  MemTable mix = requireProductBackend().GetMixData(StrToInt(AMixNr.trimmed()));
  if (mix.IsEmpty()) {
    auto board = std::make_unique<TQelBoard>(false);
    board->SetStep(std::make_unique<TQelStepContainer>(board.get()));
    ABoard = std::move(board);
    return;
  }
  mix.First();
  if (mix.FieldByName(QStringLiteral("Frame")).AsString().isEmpty()) return;
  // Mixes of that time stored their panel in a form this program does not read.
  auto board = std::make_unique<TQelBoard>(true);
  auto layer = std::make_unique<TQelLayerItem>(1792);
  layer->PlaceText(TQelPoint(0, 0), QStringLiteral("Can not display mix created before 2014"),
                   3000000, 0, false, false, QString());
  board->Step()->AddLayerItem(std::move(layer), QString());
  board->CalculateBoundingBox(true);
  ABoard = std::move(board);
}
