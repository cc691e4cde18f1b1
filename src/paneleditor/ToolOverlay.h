#pragma once

// The outline a pointer tool shows while it follows the pointer: a transparent widget over the
// viewer's image that paints the outline it was last given. Drawing keeps the outline as state
// ("where it is now") and repaints only its own pixels, so a move never re-renders the board and
// nothing depends on drawing the same figure twice to erase it.

#include <QLine>
#include <QRect>
#include <QWidget>

#include <vector>

class TToolOverlay final : public QWidget {
public:
  explicit TToolOverlay(QWidget* image);

  // The outline: rectangles, lines and at most one circle (its bounding square), screen pixels.
  struct Outline {
    std::vector<QRect> Rects;
    std::vector<QLine> Lines;
    QRect Circle;
    bool IsEmpty() const { return Rects.empty() && Lines.empty() && Circle.isNull(); }
    QRect Bounds() const;
  };
  void SetOutline(const Outline& o);
  void Clear() { SetOutline({}); }
  const Outline& Current() const { return fOutline; }
  bool Shown() const { return !fOutline.IsEmpty(); }

  // The outline of a placed object of w × h pixels at (x, y): centred when centered, else its
  // top-left corner at the point; a Code 128 outline also shows its quiet-zone lines.
  static Outline Rectangle(int x, int y, int w, int h, bool centered);
  static Outline CircleIn(QRect r);  // the rectangle's larger side as diameter, about its centre

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Outline fOutline;
};
