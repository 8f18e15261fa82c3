#include "setup/ui/picture.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

SetupPicture::SetupPicture(QSize hint, QWidget* parent) : QWidget(parent), hint_(hint)
{
    setObjectName(QStringLiteral("Picture"));
    setMinimumSize(hint / 2);
}

void SetupPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(30, 60, 170));
    sky.setColorAt(1, QColor(0, 0, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRectF r = QRectF(rect()).adjusted(8, 8, -8, -8);
    auto at = [&](double x, double y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };

    // Hosts at fixed places of the unit square; links between them.
    static constexpr std::array<QPointF, 7> hosts{{{0.50, 0.55}, {0.18, 0.40}, {0.82, 0.38}, {0.25, 0.82},
                                                    {0.75, 0.80}, {0.50, 0.92}, {0.10, 0.68}}};
    static constexpr std::array<std::pair<int, int>, 8> links{
        {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {3, 5}, {4, 5}, {1, 6}, {3, 6}}};
    p.setPen(QPen(QColor(120, 170, 255, 200), qMax(1.5, r.width() / 120)));
    for (const auto& [a, b] : links) p.drawLine(at(hosts[a].x(), hosts[a].y()), at(hosts[b].x(), hosts[b].y()));
    const double radius = qMax(3.0, qMin(r.width(), r.height()) / 22);
    for (size_t i = 0; i < hosts.size(); ++i) {
        const QPointF c = at(hosts[i].x(), hosts[i].y());
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(i == 0 ? QColor(255, 200, 60) : QColor(40, 90, 200));
        p.drawEllipse(c, i == 0 ? radius * 1.4 : radius, i == 0 ? radius * 1.4 : radius);
    }

    // The vane: a mast over the central host and an arrow turned into the wind.
    const QPointF base = at(0.50, 0.55);
    const QPointF top = at(0.50, 0.12);
    p.setPen(QPen(Qt::white, qMax(2.0, r.width() / 90)));
    p.drawLine(base, top);
    QPainterPath arrow;
    const double w = r.width() * 0.30, h = r.height() * 0.05;
    arrow.moveTo(top + QPointF(-w, 0));
    arrow.lineTo(top + QPointF(w * 0.8, 0));
    arrow.lineTo(top + QPointF(w * 0.8, -h));
    arrow.lineTo(top + QPointF(w * 1.15, 0));
    arrow.lineTo(top + QPointF(w * 0.8, h));
    arrow.lineTo(top + QPointF(w * 0.8, 0));
    arrow.moveTo(top + QPointF(-w, 0));
    arrow.lineTo(top + QPointF(-w * 1.2, -h * 1.2));
    arrow.moveTo(top + QPointF(-w, 0));
    arrow.lineTo(top + QPointF(-w * 1.2, h * 1.2));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}
