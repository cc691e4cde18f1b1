/*
 * Draws a connector's contact field as a picture: a filled housing with one contact per grid cell,
 * round for poles and square for pins. The two colour helpers turn the free texts for colour and
 * plating into fixed colours, so unknown texts still give a drawing.
 */
#include "specs/ConnDrawing.h"

#include <QPainter>

#include <utility>

namespace {

// Both are in pixels: 2 rows of 5 contacts give a picture of 5 * 24 + 32 = 152 by 80.
constexpr int kCell = 24;
constexpr int kMargin = 16;

// The housing in the colour chosen; a colour the drawing does not know, or none chosen, gives the
// usual one: green for terminal blocks, black for pin headers.
QColor housingColour(const ConnContacts& c) {
  static const std::pair<const char*, QColor> known[] = {
      {"green", QColor(0x1e, 0x8c, 0x3c)}, {"blue", QColor(0x1f, 0x4e, 0xa8)},  {"black", QColor(0x1a, 0x1a, 0x1a)},
      {"red", QColor(0xb0, 0x20, 0x20)},   {"orange", QColor(0xe0, 0x70, 0x10)}, {"grey", QColor(0x70, 0x70, 0x70)},
      {"gray", QColor(0x70, 0x70, 0x70)},  {"white", QColor(0xee, 0xee, 0xe6)}};
  for (const auto& [name, colour] : known)
    if (c.colour.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return colour;
  return c.poles ? QColor(0x1e, 0x8c, 0x3c) : QColor(0x1a, 0x1a, 0x1a);
}

// Tin-plated pins are drawn silver, any other plating gold.
QColor pinColour(const ConnContacts& c) {
  const QString plating = c.plating.trimmed();
  // "T" must be the whole text, so other words that begin with it stay gold.
  const bool tin = plating.startsWith(QLatin1String("tin"), Qt::CaseInsensitive) ||
                   plating.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
  return tin ? QColor(0xbe, 0xbe, 0xbe) : QColor(0xd4, 0xa0, 0x17);
}

}  // namespace

QImage DrawConnContacts(const ConnContacts& c) {
  // Without a contact there is nothing to draw, and the caller gets a null image.
  if (c.rows < 1 || c.perRow < 1) return {};
  QImage image(c.perRow * kCell + 2 * kMargin, c.rows * kCell + 2 * kMargin, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  const QRect body(kMargin, kMargin, c.perRow * kCell, c.rows * kCell);
  p.setBrush(housingColour(c));
  p.drawRect(body);
  // Smooths the round poles only; the square pins keep sharp edges.
  p.setRenderHint(QPainter::Antialiasing, c.poles);
  for (int r = 0; r < c.rows; ++r) {
    for (int k = 0; k < c.perRow; ++k) {
      const QPoint centre(body.left() + k * kCell + kCell / 2, body.top() + r * kCell + kCell / 2);
      if (c.poles) {
        p.setBrush(QColor(0x9a, 0x9a, 0x9a));
        p.drawEllipse(centre, 8, 8);
      } else {
        p.setBrush(pinColour(c));
        p.drawRect(centre.x() - 4, centre.y() - 4, 8, 8);
      }
    }
  }
  return image;
}
