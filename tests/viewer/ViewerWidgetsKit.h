#pragma once

// What the viewer's window tests share: a viewer on an image of a known size showing a small
// board, the messages the viewer showed, a pointer that records where it was put, and a way to
// answer the next modal dialog.

#include "ViewerTestKit.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace viewertest {

// A board of w x h mm: a square pad in every corner and a 1 mm pad in the middle, top copper.
inline void cornerPads(Board& b, double w, double h) {
  TQelLayerItem& l = b.layer(1280);
  TQelSetItem& s = set(l);
  auto* sq = shape<TQelShBasic>(l, 2 * kMm, ShSquare, 0.f);
  for (auto [x, y] : {std::pair{1.0, 1.0}, {w - 1, 1.0}, {w - 1, h - 1}, {1.0, h - 1}})
    pad(s, sq, mm(x, y));
  pad(s, shape<TQelShBasic>(l, 1 * kMm, ShRound, 0.f), mm(w / 2, h / 2));
  b.step().CalculateBoundingBox(true);
  b.step().FRouteBox = TQelBox(0, 0, int32_t(w * kMm), int32_t(h * kMm));
}

struct PointerRecorder final : ViewerPointer {
  QPoint at;
  std::vector<QPoint> moves;
  QPoint pos() const override { return at; }
  void setPos(QPoint global) override {
    at = global;
    moves.push_back(global);
  }
};

struct MessageRecorder {
  std::vector<MessageRequest> seen;
  MessageHandler old;
  MessageRecorder() {
    old = setMessageHandler([this](const MessageRequest& r) {
      seen.push_back(r);
      return mrOk;
    });
  }
  ~MessageRecorder() { setMessageHandler(old); }
  QStringList texts() const {
    QStringList t;
    for (const auto& r : seen) t << r.text;
    return t;
  }
};

struct ViewerRig {
  Board b;
  TQelImage image;
  std::unique_ptr<TQelViewer> viewer;
  PointerRecorder pointer;
  ViewerPointer* oldPointer;

  explicit ViewerRig(double w = 100, double h = 50, QSize size = {600, 400}) {
    oldPointer = setViewerPointer(&pointer);
    cornerPads(b, w, h);
    image.resize(size);
    viewer = std::make_unique<TQelViewer>(&image);
    viewer->SetBoard(b.board.get());
    viewer->DrawStepItem(true);
  }
  ~ViewerRig() { setViewerPointer(oldPointer); }
  TQelViewer& v() { return *viewer; }
  int32_t zoom() const { return viewer->Visitor()->ZoomFactor(); }
  void key(uint16_t k, TShiftState s = {}, bool force = false) { viewer->KeyDown(k, s, force); }
  // The mouse over the image at P, as after a move without buttons.
  void hover(QPoint p) { viewer->MouseMove({}, p); }
};

// Answers the next modal dialog of type D: f works on it and returns its result code.
template <class D>
void onNextModal(std::function<int(D&)> f) {
  QTimer::singleShot(0, [f] {
    auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no modal dialog of the expected kind";
      if (auto* any = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) any->reject();
      return;
    }
    d->done(f(*d));
  });
}

}  // namespace viewertest
