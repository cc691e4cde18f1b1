// Peak memory of the loads that unpack a product's or a depanel set's archive, fed a zip bomb:
// run it under "/usr/bin/time -v" and read "Maximum resident set size". Not a benchmark of time:
// one load, then the process ends.
//
//   archive_bomb_peak stencil|depanel|prodfile [MiB]
//
// The bomb is one member of MiB mebibytes of zeros (default 2048) whose header states its true
// size, named as the load looks for it ("board.qel", a ".gbr" member).

#include "ZipBombs.h"
#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "fixtures/PublishedSet.h"
#include "platform/Exception.h"
#include "stencil/uStencilDesigner.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
  const int64_t size = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 2048) << 20;
  try {
    if (what == QLatin1String("stencil")) {
      StencilDesigner designer;
      QString told;
      designer.questions.inform = [&told](const QString& text) { told = text; };
      const bool loaded =
          designer.LoadProductArchive(zeroBomb(size, size, "board.qel"), "bomb", "1");
      std::printf("loaded %d: %s\n", int(loaded), qPrintable(told));
    } else if (what == QLatin1String("depanel")) {
      const auto board = BoardFromPublishedSet(zeroBomb(size, size, "bomb-top.gbr"));
      std::printf("board %s\n", board ? "made" : "none");
    } else if (what == QLatin1String("prodfile")) {
      QBuffer product;
      product.setData(zeroBomb(size, size, "board.qel"));
      product.open(QIODevice::ReadOnly);
      const auto stream = ReadProdFileBoardStream(product);
      std::printf("stream %lld bytes\n", stream ? qlonglong(stream->size()) : -1LL);
    } else {
      std::fprintf(stderr, "Usage: archive_bomb_peak stencil|depanel|prodfile [MiB]\n");
      return 2;
    }
  } catch (const Exception& e) {
    std::printf("refused: %s\n", qPrintable(e.Message()));
  }
  return 0;
}
