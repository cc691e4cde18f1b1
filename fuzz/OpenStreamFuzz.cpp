#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any bytes opened as the program opens a file or a downloaded product: a product file, a zip
// archive of CAM files (an older package when the first byte says so, its Gerber members then
// read with the aperture wheel), or one Gerber, drill or XYR file. No server is involved. The
// opener either hands back a board or raises one of the program's own exceptions, and in both
// cases the caller holds a board afterwards. Anything else (a crash, a hang, a foreign
// exception, no board) is a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300000) return 0;  // larger inputs only slow the run down
  const uint8_t mode = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  static const char* const kNames[] = {"fuzz.gbr", "fuzz---.gbr", "fuzz--0.gbr", "fuzz-at.xyr"};
  const QString name = QString::fromLatin1(kNames[mode & 3]);
  const bool qel1 = mode & 4;
  const TFilePreserve fp = TFilePreserve((mode >> 3) % 3);
  const bool intoPanel = mode & 0x40;

  std::unique_ptr<TQelBoard> board;
  if (intoPanel) {
    board = std::make_unique<TQelBoard>(false);
    board->SetStep(std::make_unique<TQelStepContainer>(board.get()));
  }
  QBuffer stream;
  stream.setData(bytes);
  stream.open(QIODevice::ReadWrite);
  try {
    static_cast<void>(TQelOpenFile::OpenStream(
        board, name, stream, qel1, QStringLiteral("M48\r\nMETRIC\r\n%"), fp, QString(), 2000000));
  } catch (const Exception&) {
  }
  if (!board || !board->Step()) __builtin_trap();  // the caller must always get a board back
  return 0;
}
