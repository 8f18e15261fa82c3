#include "uikit/busyindicator.h"

#include <QPainter>
#include <QTimer>

BusyIndicator::BusyIndicator(QWidget* parent)
    : QFrame(parent), timer_(new QTimer(this))
{
    setFixedSize(24, 24);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
}

bool BusyIndicator::animating() const
{
    return timer_->isActive();
}

void BusyIndicator::stopAnimation()
{
    timer_->stop();
}

void BusyIndicator::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 128));
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    for (int i = 0; i < 12; ++i) {
        const int age = (step_ - i + 12) % 12;
        QColor dot(0, 255, 255);
        dot.setAlpha(255 - age * 20);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.save();
        p.translate(c);
        p.rotate(i * 30);
        p.drawEllipse(QPointF(0, -7), 1.8, 1.8);
        p.restore();
    }
    QFrame::paintEvent(event);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    timer_->start();
    QFrame::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    timer_->stop();
    QFrame::hideEvent(event);
}
