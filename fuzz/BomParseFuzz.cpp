#include "assembly/BomImport.h"
#include "platform/Messages.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// A customer's BOM as a grid of tab-separated cells, every column mapped by the first bytes, the
// delimiters and options picked by the next ones; then parsed and applied to an empty board.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 50000) return 0;
  // The checks' messages and the separator question get a plain No, without logging each run.
  static const bool quiet = (setMessageHandler([](const MessageRequest&) { return mrNo; }), true);
  (void)quiet;
  BomImport b;
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data + 8), qsizetype(size - 8));
  b.Source.cells << QStringList();
  for (const QString& line : text.split(u'\n').mid(0, 2000))
    b.Source.cells << (QStringList{QString()} + line.split(u'\t').mid(0, 64));
  for (int c = 1; c <= 6; ++c)
    b.Source.setCell(0, c, QString::fromLatin1(kParsedBomNames[size_t(data[c - 1] % 15)]));
  const char seps[] = {0, ',', ';', ' ', ':', '|', '-', '.'};
  auto sep = [&](int bits) { return seps[bits & 7] ? QString(QChar(seps[bits & 7])) : QString(); };
  b.Options.DesSep = sep(data[6]);
  b.Options.SKUSep = sep(data[6] >> 3);
  b.Options.AltSep = sep(data[7]);
  b.Options.Hyphen = data[7] & 8;
  b.Options.DNPText = data[7] & 16 ? QStringLiteral("n") : QString();
  b.Options.Hdr = (data[7] >> 5) & 1;
  b.Options.MntDef = data[0] % 3;
  b.Options.EqRes = true;
  b.BuildParsedBom();
  b.ValidateDesignators();
  TCompLayers lays;
  b.ApplyBom(lays, TQelPoint(0, 0));
  return 0;
}
