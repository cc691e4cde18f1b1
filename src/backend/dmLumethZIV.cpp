/*
 * Moves the shared import filters and the stencil frames between the program and the server
 * through the session's access object. The filter calls and the frame reads return an empty result
 * offline before anything is requested. JSON answers are unpacked by Result, while a frame's file
 * is the raw response body.
 */
#include "backend/dmLumethZIV.h"

#include "backend/dmAccessZIV.h"

#include <QBuffer>
#include <QJsonObject>

#include <memory>

QString TdmLumethZIV::GetImportFilters() {
  if (fAccess.OfflineMode()) return {};
  const QString resource = QStringLiteral("lumeth/importfilters");
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Get).Result(resource).toString();
}

bool TdmLumethZIV::PostImportFilters(const QString& AImportFilters) {
  if (fAccess.OfflineMode()) return false;
  const QString resource = QStringLiteral("lumeth/importfilters");
  return fAccess
      .ExecuteEndpoint(resource, HttpMethod::Post, QJsonObject{{QStringLiteral("ImportFilters"), AImportFilters}})
      .Result(resource)
      .toBool();
}

void TdmLumethZIV::GetStencilFrames() {
  if (fAccess.OfflineMode()) return;
  fAccess.GetEMSFDClientData(QStringLiteral("lumeth/stencilframes"), FDMTStencilFrames);
}

std::unique_ptr<QBuffer> TdmLumethZIV::GetStencilFrame(int32_t FrameId) {
  if (fAccess.OfflineMode()) return nullptr;
  QByteArray bytes;
  try {
    bytes = fAccess.ExecuteEndpoint(QStringLiteral("lumeth/stencilframe/%1").arg(FrameId), HttpMethod::Get).Body;
  } catch (const EBackendError& e) {
    // A 404 means the frame has no file and becomes nullptr; other failures go on to the caller.
    if (e.StatusCode() == 404) return nullptr;
    throw;
  }
  auto buffer = std::make_unique<QBuffer>();
  // QBuffer ignores setData while it is open, so the bytes go in first.
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadWrite);
  return buffer;
}

bool TdmLumethZIV::PostStencilFrame(int32_t FrameId, QIODevice& Stream) {
  const QString resource = QStringLiteral("lumeth/stencilframe/%1").arg(FrameId);
  if (!Stream.isOpen()) Stream.open(QIODevice::ReadOnly);
  // Rewinding sends the whole file even if the caller has already read from the stream.
  Stream.seek(0);
  const QJsonObject body{{QStringLiteral("Stream"), QString::fromLatin1(Stream.readAll().toBase64())}};
  return fAccess.ExecuteEndpoint(resource, HttpMethod::Post, body).Result(resource).toBool();
}

TdmLumethZIV& dmLumethZIV() {
  static std::unique_ptr<TdmLumethZIV> instance;
  static TdmAccessZIV* forAccess = nullptr;
  if (!dmAccessZIV) throw EBackendError(QStringLiteral("There is no connection to the server"));
  // The module keeps a reference to its connection, so a changed pointer forces a new module; the
  // old one and its table are destroyed.
  if (!instance || forAccess != dmAccessZIV) {
    instance = std::make_unique<TdmLumethZIV>(*dmAccessZIV);
    forAccess = dmAccessZIV;
  }
  return *instance;
}
