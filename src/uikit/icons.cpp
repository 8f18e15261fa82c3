#include "uikit/icons.h"

#include "uikit/pagedefs.h"

#include <QPainter>
#include <QPainterPath>

QPixmap pagePixmap(int pageIndex, int size)
{
    const PageDef& g = pageDef(qBound(0, pageIndex, PageCount - 1));
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, size - 2, size - 2);
    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0, QColor(QRgb(g.glyphColor)).lighter(140));
    grad.setColorAt(1, QColor(QRgb(g.glyphColor)));
    p.setBrush(grad);
    p.setPen(QPen(QColor(QRgb(g.glyphColor)).darker(150), 1));
    p.drawRoundedRect(r, size / 5.0, size / 5.0);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(qMax(6, int(size * (qstrlen(g.glyph) > 1 ? 0.42 : 0.6))));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QString::fromLatin1(g.glyph));
    return pm;
}

QIcon pageIcon(int pageIndex)
{
    QIcon icon;
    for (int size : {16, 24, 32}) icon.addPixmap(pagePixmap(pageIndex, size));
    return icon;
}

QIcon navIcon(NavArrow arrow)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1d, 0x35, 0x57));
        const qreal s = size;
        QPainterPath path;
        if (arrow == NavArrow::Back) {
            p.setPen(QPen(QColor(0x1d, 0x35, 0x57), s / 8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(s * 0.25, s * 0.2, s * 0.55, s * 0.6), 90 * 16, -270 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1d, 0x35, 0x57));
            path.moveTo(s * 0.52, s * 0.05);
            path.lineTo(s * 0.52, s * 0.38);
            path.lineTo(s * 0.3, s * 0.2);
        } else if (arrow == NavArrow::Previous) {
            path.moveTo(s * 0.7, s * 0.15);
            path.lineTo(s * 0.25, s * 0.5);
            path.lineTo(s * 0.7, s * 0.85);
        } else {
            path.moveTo(s * 0.3, s * 0.15);
            path.lineTo(s * 0.75, s * 0.5);
            path.lineTo(s * 0.3, s * 0.85);
        }
        path.closeSubpath();
        p.drawPath(path);
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap logoPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setBrush(QColor(0, 0, 128));
    p.setPen(QPen(QColor(0, 255, 255), s / 24));
    p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
    // a weather vane: a pole and an arrow pointing into the network
    p.setPen(QPen(QColor(0, 255, 255), s / 20, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.25), QPointF(s * 0.5, s * 0.8));
    p.drawLine(QPointF(s * 0.22, s * 0.42), QPointF(s * 0.78, s * 0.42));
    QPainterPath head;
    head.moveTo(s * 0.84, s * 0.42);
    head.lineTo(s * 0.7, s * 0.33);
    head.lineTo(s * 0.7, s * 0.51);
    head.closeSubpath();
    p.setBrush(QColor(0, 255, 255));
    p.drawPath(head);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 0));
    for (qreal x : {0.3, 0.5, 0.7}) p.drawEllipse(QPointF(s * x, s * 0.8), s * 0.05, s * 0.05);
    return pm;
}

QIcon appIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(logoPixmap(size));
    return icon;
}
