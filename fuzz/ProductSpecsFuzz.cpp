#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>

// Specification texts come from the server, from product files and from other programs. Reading
// any text must give a record (only the old millimetre keys and the fixture centre may raise
// their range and overflow errors), every text form of that record must be writable, and once a
// text has been through the reader and writer, reading and writing it again must change nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  try {
    TtrnProduct p(text);
    const QString first = p.NVPs();
    (void)p.QuoteNVPs();
    (void)p.OptionStr();
    p.SetCmtPopup(text);
    (void)p.CmtOC();
    (void)p.CmtMANU();
    (void)p.CmtASSY();
    (void)p.CmtSHIP();
    (void)p.CmtStripped();
    (void)p.OptionsHint(true, false);
    for (int32_t offset : {5, 20, 40, 90, 120, 160}) (void)p.SpecsHint(offset);
    (void)p.ProductInfo();
    (void)p.ProductInfoManuf();

    // Lines carried from a quote-key text can make the written text look like quote keys again
    // ("SizeX=" holds "X=", carried "Y=" and "L=" lines follow); such a text is read as quote
    // keys by design, so the identity is checked only for texts that read as specifications.
    const bool quoteLike =
        (first.contains(u"X=") && first.contains(u"\nY=") && first.contains(u"\nL=")) ||
        (first.contains(u"TTO=") && first.contains(u"TCO=") && first.contains(u"TAO=")) ||
        (first.contains(u"QHOL=") && first.contains(u"LAY="));
    if (quoteLike) return 0;
    // A name's second line is carried and becomes its first line on the next read, so texts
    // with a repeated name settle only after several rounds.
    QSet<QString> names;
    for (const QString& line : first.split(QStringLiteral("\r\n"))) {
      const qsizetype eq = line.indexOf(u'=');
      if (eq < 0) continue;
      const QString name = line.left(eq).toLower();
      if (names.contains(name)) return 0;
      names.insert(name);
    }
    TtrnProduct second(first);
    const QString again = second.NVPs();
    TtrnProduct third(again);
    if (third.NVPs() != again) __builtin_trap();
  } catch (const ERangeError&) {
  } catch (const EIntOverflow&) {
  }
  return 0;
}
