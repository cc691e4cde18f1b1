// The document's records of the native board stream. Each record is the object header, then the
// fields in a fixed order; TQelParser reads them back in the same order.
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <QIODevice>

using namespace BinaryStream;

void TQelSetItem::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  writeInt32(AStream, FColor);
  WriteStringToStream(AStream, FAttr);
  FFeatures.WriteToStream(AStream);
}

void TQelLayerItem::WriteToStream(QIODevice& AStream) const {
  // Names and tags of the records that follow depend on the layer being written.
  SetQelStreamLayerID(FLayerID.ID);
  TQelObject::WriteToStream(AStream);
  writeInt32(AStream, FLayerID.ID);
  FShapes.WriteToStream(AStream);
  FSets.WriteToStream(AStream);
}

void TQelListLayer::WriteToStream(QIODevice& AStream) const {
  int32_t stored = 0;
  for (const auto& item : *this)
    if (static_cast<const TQelLayerItem&>(*item).LayerID() >= 0) ++stored;
  writeUInt8(AStream, static_cast<uint8_t>(ClassID()));
  writeInt32(AStream, stored);
  for (const auto& item : *this)
    if (static_cast<const TQelLayerItem&>(*item).LayerID() >= 0) item->WriteToStream(AStream);
}

void TQelStepItem::WriteToStream(QIODevice& AStream) const {
  // The marks are temporary strings of the features, never part of the record; clearing them is
  // no change to what the step stores.
  const_cast<TQelStepItem*>(this)->ClearHighlight();
  TQelObject::WriteToStream(AStream);
  FProfileRoute.WriteToStream(AStream);
  FProfile.WriteToStream(AStream);
  FLayers.WriteToStream(AStream);
}

void TQelInstanceItem::WriteToStream(QIODevice& AStream) const {
  TQelObject::WriteToStream(AStream);
  FLocation.WriteToStream(AStream);
  writeSingle(AStream, FRotation);
  writeBoolean(AStream, FMirror);
  writeInt32(AStream, FStep ? FStep->ID() : -1);
  FTabs.WriteToStream(AStream);
}

void TQelStepContainer::WriteToStream(QIODevice& AStream) const {
  TQelStepItem::WriteToStream(AStream);
  FCorners.WriteToStream(AStream);
  FEmbeddeds.WriteToStream(AStream);
  FTabShapes.WriteToStream(AStream);
  FInstances.WriteToStream(AStream);
  FBoundBox.WriteToStream(AStream);
}

void TQelBoard::WriteToStream(QIODevice& AStream) const {
  if (!FStep) throw EAssertionFailed();
  writeBytes(AStream, QByteArrayLiteral("BINQEL0008"));
  writeInt32(AStream, QelNextObjectID());
  writeBoolean(AStream, false);  // attribute flag: only streams before version 5 use it
  // Nothing before the first layer record depends on the layer; starting from none keeps two
  // writes of one board identical whatever was written before.
  SetQelStreamLayerID(0);
  TQelObject::WriteToStream(AStream);
  FStep->WriteToStream(AStream);
  if (FChanges.Count() > 0) FChanges.WriteToStream(AStream);
}
