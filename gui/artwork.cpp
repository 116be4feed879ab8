/*
 * Draws the program's artwork with QPainter. DrawMark paints a filled circle, a closed outline of
 * three cubic curves and a small rounded rectangle. Every coordinate is a fraction of the given
 * rectangle, so the mark scales. AppIcon renders the mark at four pixmap sizes, and FormPicture
 * draws it beside the program's name.
 */
#include "gui/artwork.h"

#include <QPainter>
#include <QPainterPath>

namespace morvane {
namespace {

// A seal's head with a tag on it: the shape the technicians know the tool by.
void DrawMark(QPainter& p, const QRectF& r) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x4e, 0x79));
  p.drawEllipse(r);
  QPainterPath head;
  const qreal w = r.width(), h = r.height(), x = r.x(), y = r.y();
  head.moveTo(x + 0.18 * w, y + 0.78 * h);
  head.cubicTo(x + 0.20 * w, y + 0.40 * h, x + 0.45 * w, y + 0.22 * h, x + 0.70 * w, y + 0.30 * h);
  head.cubicTo(x + 0.86 * w, y + 0.35 * h, x + 0.88 * w, y + 0.48 * h, x + 0.80 * w, y + 0.52 * h);
  head.cubicTo(x + 0.62 * w, y + 0.55 * h, x + 0.50 * w, y + 0.62 * h, x + 0.48 * w, y + 0.80 * h);
  head.closeSubpath();
  p.setBrush(QColor(0xd9, 0xe4, 0xee));
  p.drawPath(head);
  p.setBrush(QColor(0xf2, 0xa9, 0x00));
  p.drawRoundedRect(QRectF(x + 0.40 * w, y + 0.24 * h, 0.16 * w, 0.10 * h), 0.02 * w, 0.02 * w);
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pm(size, size);
    // The transparent fill means only the drawn shapes show, with the corners outside the circle
    // left clear.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    DrawMark(p, QRectF(0, 0, size, size));
    // The painter is ended before the pixmap is added to the icon, so the painting on it is
    // complete.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QPixmap FormPicture() {
  QPixmap pm(220, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  DrawMark(p, QRectF(2, 2, 44, 44));
  QFont f = p.font();
  f.setPointSize(18);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x1f, 0x4e, 0x79));
  p.drawText(QRectF(54, 0, 166, 48), Qt::AlignVCenter | Qt::AlignLeft, "Morvane");
  p.end();
  return pm;
}

}  // namespace morvane
