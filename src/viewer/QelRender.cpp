#include "viewer/QelRender.h"

#include "board/QelData.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelDrawVisitor.h"

QImage qelRenderStep(TQelStepItem& AStep,
                     const TQelBox& AZoomBox,
                     QSize ASize,
                     const QelRenderOptions& AOptions) {
  TQelDrawVisitor visitor;
  // One thread: a render's callers (the png command, thumbnails) spend most of their time
  // elsewhere, and bands would cost them far more processor time than they save in wall time.
  visitor.setBandCount(1);
  TQelLayerColors colors;
  if (AOptions.colors) {
    colors = *AOptions.colors;
    visitor.SetLayerColors(&colors);
  }
  visitor.SetDisplayMode(AOptions.displayMode);
  visitor.SetViewRot(AOptions.viewRot);
  visitor.SetViewMir(AOptions.viewMir);
  visitor.SetViewRotPoint(AStep.BoundBox().GetCenter());
  visitor.SetShowRouteDirections(AOptions.showRouteDirections);
  TBmpOfStepItem* bmp = visitor.DrawStepItem(AStep, ASize.width(), ASize.height(), AZoomBox, true);
  return bmp ? bmp->Image().copy() : QImage();
}
