#pragma once

#include "platform/Dataset.h"

#include <QString>

#include <cstdint>
#include <memory>

class QBuffer;
class QIODevice;
class TdmAccessZIV;

// The "lumeth" resources: the shared link filters. Offline, nothing is fetched or posted.
class TdmLumethZIV {
public:
  explicit TdmLumethZIV(TdmAccessZIV& access) : fAccess(access) {}

  // The shared filter file, "#NL#" for each line break; "" offline.
  QString GetImportFilters();
  // Sends the whole filter file ("#NL#" for line breaks); false offline.
  bool PostImportFilters(const QString& AImportFilters);

  // Stencil frames: the list (nothing happens offline), a frame's file (nullptr offline or when
  // the frame has none; the caller owns it), and replacing a frame's file.
  void GetStencilFrames();
  std::unique_ptr<QBuffer> GetStencilFrame(int32_t FrameId);
  bool PostStencilFrame(int32_t FrameId, QIODevice& Stream);

  // "ID", "OwnerID", "companyname" (office users only), "SizeX", "SizeY" (mm), "DefThickness",
  // "DefReduction", "FrameTypeId", "Name", "Active", "Licensed".
  MemTable FDMTStencilFrames;

private:
  TdmAccessZIV& fAccess;  // the session's connection
};

// The session's module, made on first use for dmAccessZIV.
TdmLumethZIV& dmLumethZIV();
