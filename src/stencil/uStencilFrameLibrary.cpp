#include "stencil/uStencilFrameLibrary.h"

#include "backend/ZivRecords.h"
#include "board/QelData.h"
#include "stencil/uStencilPublishRun.h"

#include <QBuffer>

#include <cmath>

int32_t AddStencilFrameToLibrary(const TQelBoard& Board,
                                 const TStencilTextList& Texts,
                                 const StencilFrameLibraryFacts& Facts,
                                 const StencilFrameNameQuery& AskName,
                                 const StencilFramePost& Post) {
  std::unique_ptr<TQelBoard> copy = StencilBoardCopy(Board);
  TQelLayerItem* frame = copy ? StencilLayer(*copy, StLayerFrame) : nullptr;
  if (!frame) return 0;
  // Whole millimetres; the fields may hold decimals ("584.00" when the size came from the data).
  double mmX = 0, mmY = 0;
  const bool okX = ReadStencilSizeMm(Facts.SizeXText, mmX);
  const bool okY = ReadStencilSizeMm(Facts.SizeYText, mmY);
  const double sizeX = std::nearbyint(mmX), sizeY = std::nearbyint(mmY);
  bool okThick = false;
  const int thickness = Facts.ThicknessText.trimmed().toInt(&okThick);
  // The user already chose to add the frame: a cancelled name question keeps the proposed name.
  const QString proposed = QStringLiteral("My Frame");
  QString name = proposed;
  if (!AskName || !AskName(name)) name = proposed;
  name = name.trimmed();
  if (name.isEmpty()) name = proposed;

  PlaceFixedFrameTexts(*copy, Texts, Facts.FrameMove.X, Facts.FrameMove.Y);
  PurgeUnusedShapes(*frame);
  RetagLayerShapes(frame);
  if (!FrameHasNumberMark(*copy)) return 0;
  std::unique_ptr<QBuffer> gerber = ExportStencilFrameGerber(*frame);
  if (!gerber) return 0;
  // The record holds hundredths of a millimetre.
  const TZivStencilFrame record = TZivStencilFrame::Create(
      Facts.OwnerId, name, okX ? float(sizeX) * 100.0f : 0.0f, okY ? float(sizeY) * 100.0f : 0.0f,
      okThick ? thickness : -1, Facts.Adjustment != 0 ? Facts.Adjustment : -1, 0, false);
  gerber->seek(0);
  return Post ? Post(record, *gerber) : 0;
}
