/*
 * Moves stencil frames between the server's data module and the designer's own types. The list
 * loader fetches the table and hands it to the overload that turns rows into frames; Gerber files
 * travel as streams, and a frame is packed into a record for sending. The functions that reach the
 * server first check that dmAccessZIV exists.
 */
#include "stencil/uStencilFrameStore.h"

#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmLumethZIV.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"

#include <QBuffer>

void LoadStencilFrames(TStencilFrameList& List, MemTable& t) {
  List.Clear();
  // Looked up once before the loop, because reading the column is only attempted when the table
  // has it; otherwise the company name stays empty.
  const bool hasCompany = t.HasField(QStringLiteral("companyname"));
  for (t.First(); !t.Eof(); t.Next())
    List.Add(std::make_unique<TStencilFrame>(
        t.FieldByName(QStringLiteral("ID")).AsInteger(), t.FieldByName(QStringLiteral("OwnerID")).AsInteger(),
        t.FieldByName(QStringLiteral("DefThickness")).AsInteger(), t.FieldByName(QStringLiteral("DefReduction")).AsInteger(),
        t.FieldByName(QStringLiteral("FrameTypeId")).AsInteger(), t.FieldByName(QStringLiteral("SizeX")).AsFloat(),
        t.FieldByName(QStringLiteral("SizeY")).AsFloat(), t.FieldByName(QStringLiteral("Name")).AsString(),
        hasCompany ? t.FieldByName(QStringLiteral("companyname")).AsString() : QString(),
        t.FieldByName(QStringLiteral("Active")).AsBoolean(), t.FieldByName(QStringLiteral("Licensed")).AsBoolean(), false));
}

void LoadStencilFrames(TStencilFrameList& List) {
  // Cleared before the offline check, so working offline leaves an empty list rather than the
  // previous one.
  List.Clear();
  if (!dmAccessZIV || dmAccessZIV->OfflineMode()) return;
  TdmLumethZIV& lumeth = dmLumethZIV();
  lumeth.GetStencilFrames();
  LoadStencilFrames(List, lumeth.FDMTStencilFrames);
}

bool DownloadFrameGerber(int32_t FrameId, std::unique_ptr<QBuffer>& Stream) {
  Stream.reset();
  if (!dmAccessZIV) return false;
  Stream = dmLumethZIV().GetStencilFrame(FrameId);
  return Stream != nullptr;
}

bool UploadFrameGerber(int32_t FrameId, QIODevice& Stream) {
  if (dmAccessZIV) dmLumethZIV().PostStencilFrame(FrameId, Stream);
  return true;
}

void StencilFrameToRecord(const TStencilFrame& f, TZivStencilFrame& r) {
  // A width of 584.2 mm is stored as 58420.
  r = TZivStencilFrame::Create(f.OwnerId(), f.Name(), static_cast<float>(Round(f.SizeX() * 100)),
                               static_cast<float>(Round(f.SizeY() * 100)), f.DefThick(), f.DefRed(), f.FrameTypeId(),
                               f.LicensedFrame());
  r.Active = f.Active();  // the manager's check box: a record without it could not switch a frame off
}

void FillFrameSystemCombo(TStComboItems& Combo) {
  // A filled combo is left alone, so repeated calls add no duplicates.
  if (Combo.Count() > 0) return;
  for (int32_t id = 0;; ++id) {
    const QString name = TtrnProduct::SpecCodeName(3, id);
    // The first ID without a name ends the loop, so the code table must have no gaps: names after
    // a gap would not be listed.
    if (name.isEmpty()) break;
    Combo.AddItem(name, id);
  }
}
