// Arbitrary sets of names linked automatically: every pass of the name analysis, the read-me
// search and the linking run over them. Nothing may crash, and linking must keep one file per layer
// where a layer holds one.
#include "fileset/FileGrid.h"
#include "platform/Messages.h"

#include <QBuffer>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kGerber = "%FSLAX24Y24*%\r\n%ADD10C,0.01*%\r\nD10*\r\nX0Y0D03*\r\nM02*\r\n";
const QByteArray kDrill = "M48\r\nT1C0.8\r\n%\r\nT1\r\nX1Y1\r\nM30\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MessageHandler quiet =
      setMessageHandler([](const MessageRequest&) { return mrCancel; });
  (void)quiet;
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TFileGrid grid;
  grid.SetNameLinking(true);
  grid.OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                       bool& Success, int32_t&) { Success = true; };
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size() && i < 200; ++i) {
    const QString& name = lines[i];
    if (name.isEmpty()) continue;
    // The first character picks the content: Gerber, drill program, or a read-me listing the
    // other names.
    QByteArray content = kGerber;
    const ushort kind = name.at(0).unicode() % 4;
    if (kind == 1) content = kDrill;
    if (kind == 2) content = text.toUtf8().replace('\0', ' ') + "\r\n";
    auto stream = std::make_unique<QBuffer>();
    stream->setData(content);
    grid.AddFile(name, std::move(stream));
  }
  try {
    grid.PerformLinking(true);
  } catch (const EFileGridError&) {
    // more than 16 drill files guessed: the owner shows it
  }
  const int32_t score = grid.LinkScore(false);
  if (score < 0 || score > 100) std::abort();
  QHash<int32_t, int> held;
  for (qsizetype i = 0; i < grid.FileCount(); ++i) {
    const int32_t id = grid.Files(i)->Layer().ID;
    const bool shared = id <= 0 || id == 128 || (id >= 512 && id <= 767) || (id >= 1792 && id <= 1799);
    if (!shared && ++held[id] > 1) std::abort();
  }
  return 0;
}
