#pragma once

// A product file the panel editor saved, read back by the program's own reader.

#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "platform/ZipSignature.h"

#include <QBuffer>
#include <QFile>

#include <memory>

// The board of a saved product file; null when the file cannot be read.
inline std::unique_ptr<TQelBoard> reopenSavedProduct(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray bytes = f.readAll();
  RestoreZipSignature(bytes);
  QBuffer prod(&bytes);
  prod.open(QIODevice::ReadWrite);
  return CreateFromProdFile(prod);
}
