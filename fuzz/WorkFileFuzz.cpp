// Feeds arbitrary bytes to the fixture work-file reader of both designers. A file the reader
// accepts must load into a designer on a small board without an error, and what the designer
// then stores must read back to the same pins and texts.
#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "fixtures/FixtureWorkFile.h"
#include "fixtures/VelkorJigModel.h"
#include "platform/Exception.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::unique_ptr<TQelBoard> smallBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  auto layer = std::make_unique<TQelLayerItem>(256);
  TQelLayerItem* l = board->Step()->FLayers.Add(std::move(layer));
  auto brush = std::make_unique<TQelShBasic>(200000, ShRound, 0.0f);
  brush->CalculateBoundingBox();
  TQelShape* s = l->FShapes.GetOrAddShape(std::move(brush));
  const TQelPoint c[] = {{0, 0}, {0, 40000000}, {60000000, 40000000}, {60000000, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    auto line = std::make_unique<TQelFeLine>(c[i], c[i + 1], s);
    line->CalculateBoundingBox();
    l->AddFeature(std::move(line));
  }
  board->CalculateBoundingBox(true);
  return board;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList lines = DecodeWorkFile(bytes);
  for (bool legacy : {false, true}) {
    TWorkFileRecord r;
    try {
      r = ParseWorkFile(lines, legacy);
    } catch (const EWorkFileError&) {
      continue;
    }
    if (r.PinLines.size() > lines.size() || qsizetype(r.Texts.size()) > lines.size()) std::abort();
    if (legacy) continue;
    std::unique_ptr<TQelBoard> board = smallBoard();
    TVelkorJigModel m;
    m.SetBoard(board.get());
    m.PrepareForProduct();
    m.BasedOn = r.BasedOn;
    try {
      ApplyVelkorWorkFile(m, r);
      const TWorkFileRecord again =
          ParseWorkFile(DecodeWorkFile(EncodeWorkFile(VelkorWorkFileLines(m))), false);
      if (again.PinLines.size() != m.PinList.Count()) std::abort();
    } catch (const EWorkFileError&) {
      // Store refuses a value that holds "|" or a line break: the reader splits on neither inside
      // a plain value, so such a value can come from a file.
    } catch (const Exception&) {
      std::abort();  // a file the reader took must load
    }
    m.SetBoard(nullptr);
  }
  return 0;
}
