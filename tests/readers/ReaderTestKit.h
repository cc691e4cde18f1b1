#pragma once

// What the reader's tests share: reading a text as one file type into a layer, the message of a
// reading that fails, and the features of a layer by kind.

#include "board/QelData.h"
#include "platform/Exception.h"
#include "readers/QelInParser.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace readertest {

struct Parsed {
  std::unique_ptr<TQelLayerItem> layer;
  QString report;
};

inline Parsed parseAs(const QByteArray& text,
                      TFileType type,
                      int32_t layerId,
                      bool mech = false,
                      const QString& name = QStringLiteral("t.gbr")) {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  Parsed result;
  result.layer = TQelInParser::Parse(buffer, name, layerId, mech, result.report, type);
  return result;
}

// The message a reading failure carries; empty when the text reads.
inline QString parseErrorAs(const QByteArray& text,
                            TFileType type,
                            int32_t layerId,
                            bool mech = false,
                            const QString& name = QStringLiteral("t.gbr")) {
  try {
    parseAs(text, type, layerId, mech, name);
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

inline std::vector<TQelFeature*> features(const TQelLayerItem& layer) {
  std::vector<TQelFeature*> result;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer.FSets.GetItem(s)->FFeatures.Count(); ++f)
      result.push_back(layer.FSets.GetItem(s)->FFeatures.GetItem(f));
  return result;
}

template <class T>
std::vector<T*> featuresOf(const TQelLayerItem& layer) {
  std::vector<T*> result;
  for (TQelFeature* f : features(layer))
    if (auto* t = dynamic_cast<T*>(f)) result.push_back(t);
  return result;
}

}  // namespace readertest
