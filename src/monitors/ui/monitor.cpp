#include "monitors/ui/monitor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {
// Nearest integer, halves to even.
int rnd(double x)
{
    return int(std::nearbyint(x));
}
} // namespace

QColor StandardColor(int index)
{
    static const QRgb colors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return QColor(colors[std::clamp(index, 0, 15)]);
}

TQxMonitor::TQxMonitor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TQxMonitor::addValue(int index, int value)
{
    QList<int>& s = series_[index];
    if (startFromRight_ && s.isEmpty())
        for (int i = 0; i < listSize_ - 1; ++i) s.append(0);
    while (s.size() >= listSize_ && !s.isEmpty()) s.removeFirst();
    s.append(value);
    update();
}

void TQxMonitor::setListSize(int size)
{
    if (size < 1 || size == listSize_) return;
    listSize_ = size;
    for (QList<int>& s : series_)
        while (s.size() > size) s.removeFirst();
    update();
}

void TQxMonitor::assign(const TQxMonitor& source)
{
    listSize_ = source.listSize_;
    xGrids_ = source.xGrids_;
    yGrids_ = source.yGrids_;
    colorGrid_ = source.colorGrid_;
    for (int i = 0; i < 3; ++i) {
        colorLine_[i] = source.colorLine_[i];
        lineWidth_[i] = source.lineWidth_[i];
        series_[i] = source.series_[i];
    }
    maxValue_ = source.maxValue_;
    showMaxVal_ = source.showMaxVal_;
    show0Value_ = source.show0Value_;
    startFrom0_ = source.startFrom0_;
    color_ = source.color_;
    setFont(source.font());
    setToolTip(source.toolTip());
    update();
}

void TQxMonitor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintChart(p, width(), height());
}

void TQxMonitor::paintChart(QPainter& p, int w, int h)
{
    if (w <= 0 || h <= 0) return; // nothing to paint into (and no division by a zero height)
    double m = maxValue_;
    if (maxValue_ == 0) {
        m = 0;
        for (const QList<int>& s : series_)
            for (int v : s) m = std::max<double>(m, v);
    }
    m = std::max(m, 0.0);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, w, h, color_);
    p.setPen(QPen(colorGrid_, 1, Qt::SolidLine));

    if (xGrids_ > 0) {
        const double step = double(w) / xGrids_;
        if (moveGrid_ && xGrids_ < listSize_) {
            gridOffset_ += rnd(double(w) / listSize_);
            if (gridOffset_ > step) gridOffset_ = 0;
        } else {
            gridOffset_ = 0;
        }
        for (int k = gridOffset_ == 0 ? 1 : 0; k <= xGrids_; ++k) {
            const int x = rnd(k * step + gridOffset_);
            p.drawLine(x, 0, x, h);
        }
    }
    const QFontMetrics fm(font());
    if (yGrids_ > 0) {
        const double step = double(h) / yGrids_;
        for (int i = 1; i <= yGrids_; ++i) {
            const int y = rnd(i * step);
            p.drawLine(0, y, w, y);
        }
        const int textHeight = fm.boundingRect(QStringLiteral("8")).height();
        if (showYValues_ && textHeight < step) {
            p.setPen(palette().color(QPalette::WindowText)); // the font's colour
            for (int i = 1; i <= yGrids_; ++i) {
                const double v = m - m * i / yGrids_;
                const QString text = m / 3 >= yGrids_ ? QString::number(rnd(v)) : QString::asprintf("%3.1f", v);
                const int y = rnd(i * step) - textHeight;
                p.fillRect(QRect(1, y, fm.horizontalAdvance(text), textHeight), color_);
                p.drawText(QRect(1, y, fm.horizontalAdvance(text), textHeight), Qt::AlignLeft | Qt::AlignTop, text);
            }
        }
    }
    if (m > 0) {
        const double scale = m / h;
        const double dx = double(w) / listSize_;
        const int z = show0Value_ ? 1 : 0;
        auto height = [&](int v) { return int(std::trunc(v / scale)); };
        for (int s = 0; s < 3; ++s) {
            const QList<int>& values = series_[s];
            if (values.isEmpty()) continue;
            p.setPen(QPen(colorLine_[s], lineWidth_[s], Qt::SolidLine));
            const int d = 2 * s;
            QPolygon line;
            if (startFrom0_) {
                line << QPoint(d, h - z);
                for (int j = 0; j < values.size(); ++j) line << QPoint(rnd((j + 1) * dx) + d, h - height(values[j]) - z);
            } else {
                line << QPoint(0, h - height(values[0]) - z);
                for (int j = 1; j < values.size(); ++j) line << QPoint(rnd(j * dx) + d, h - height(values[j]) - z);
            }
            if (line.size() == 1) p.drawPoint(line[0]);
            else p.drawPolyline(line);
        }
    }
    if (showMaxVal_) {
        p.setPen(palette().color(QPalette::WindowText));
        const QString text = QString::number(rnd(m));
        const QRect r(2, 2, fm.horizontalAdvance(text), fm.height());
        p.fillRect(r, color_);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
    }
}
