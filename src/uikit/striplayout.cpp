#include "uikit/striplayout.h"

#include <QWidget>

#include <algorithm>

namespace {

bool isSpacer(QLayoutItem* item) { return item->spacerItem() != nullptr; }

} // namespace

int StripLayout::oneRowWidth() const
{
    int width = 0, items = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty() || isSpacer(item)) continue;
        width += item->sizeHint().width();
        ++items;
    }
    const QMargins m = contentsMargins();
    return width + std::max(0, items - 1) * spacing() + m.left() + m.right();
}

bool StripLayout::wrapsAt(int width) const { return oneRowWidth() > width; }

int StripLayout::heightForWidth(int width) const
{
    if (!wrapsAt(width)) return QHBoxLayout::sizeHint().height();
    return flow(QRect(0, 0, width, 0), false);
}

QSize StripLayout::minimumSize() const
{
    // Narrowest: the widest control alone on its row.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        if (QLayoutItem* item = itemAt(i); !item->isEmpty() && !isSpacer(item))
            widest = std::max(widest, item->minimumSize().width());
    const QMargins m = contentsMargins();
    return {widest + m.left() + m.right(), QHBoxLayout::minimumSize().height()};
}

void StripLayout::setGeometry(const QRect& rect)
{
    if (!wrapsAt(rect.width())) {
        QHBoxLayout::setGeometry(rect);
        return;
    }
    QLayout::setGeometry(rect);
    flow(rect, true);
}

int StripLayout::flow(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    struct Placed {
        QLayoutItem* item;
        QSize size;
        int stretch;
    };
    QList<QList<Placed>> rows(1);
    int x = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty() || isSpacer(item)) continue;
        QSize s = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        s.setWidth(std::min(s.width(), area.width()));
        if (x > 0 && x + s.width() > area.width()) {
            rows.append(QList<Placed>());
            x = 0;
        }
        rows.last().append(Placed{item, s, stretch(i)});
        x += s.width() + gap;
    }
    if (rows.first().isEmpty()) return contentsMargins().top() + contentsMargins().bottom();
    int y = area.top();
    for (const QList<Placed>& row : rows) {
        if (row.isEmpty()) continue;
        int used = 0, stretches = 0, height = 0;
        for (const Placed& p : row) {
            used += p.size.width();
            stretches += p.stretch;
            height = std::max(height, p.size.height());
        }
        used += int(row.size() - 1) * gap;
        const int spare = std::max(0, area.width() - used);
        if (apply) {
            int at = area.left(), given = 0, seen = 0;
            for (const Placed& p : row) {
                int w = p.size.width();
                if (stretches > 0 && p.stretch > 0) {
                    seen += p.stretch;
                    const int share = spare * seen / stretches - given;
                    given += share;
                    w = std::min(w + share, p.item->maximumSize().width());
                }
                const int h = (p.item->expandingDirections() & Qt::Vertical) ? height : p.size.height();
                p.item->setGeometry(QRect(at, y + (height - h) / 2, w, h));
                at += w + gap;
            }
        }
        y += height + gap;
    }
    return y - gap - area.top() + contentsMargins().top() + contentsMargins().bottom();
}
