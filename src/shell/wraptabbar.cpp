#include "shell/wraptabbar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

WrapTabBar::WrapTabBar(QTabWidget* pages, QWidget* parent) : QWidget(parent), pages_(pages)
{
    setObjectName(QStringLiteral("WrapTabBar"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(pages_, &QTabWidget::currentChanged, this, qOverload<>(&QWidget::update));
}

void WrapTabBar::setBottom(bool bottom)
{
    if (bottom_ == bottom) return;
    bottom_ = bottom;
    update();
}

int WrapTabBar::count() const { return pages_->count(); }

QRect WrapTabBar::tabRect(int index) const { return rects_.value(index); }

int WrapTabBar::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < rects_.size(); ++i)
        if (rects_.at(i).contains(pos)) return i;
    return -1;
}

int WrapTabBar::rowCount() const
{
    QList<int> tops;
    for (const QRect& r : rects_)
        if (!tops.contains(r.top())) tops.append(r.top());
    return int(tops.size());
}

QSize WrapTabBar::tabSize(int index) const
{
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.text = pages_->tabText(index);
    opt.shape = bottom_ ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
    const QFontMetrics fm = fontMetrics();
    const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this);
    const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this);
    const QSize content(fm.size(Qt::TextShowMnemonic, opt.text).width() + hspace, fm.height() + vspace);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, content, this);
}

QList<QRect> WrapTabBar::layoutFor(int width) const
{
    QList<QRect> out;
    QList<int> rowStart{0};
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 0; i < pages_->count(); ++i) {
        const QSize s = tabSize(i);
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
            rowStart.append(i);
        }
        out.append(QRect(QPoint(x, y), s));
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    // Rows that wrapped take the full width, shared out among their tabs.
    rowStart.append(int(out.size()));
    for (int r = 0; r + 2 < rowStart.size(); ++r) {
        const int first = rowStart.at(r), end = rowStart.at(r + 1);
        const int spare = width - out.at(end - 1).right() - 1;
        if (spare <= 0) continue;
        int shift = 0;
        for (int i = first; i < end; ++i) {
            const int extra = spare * (i - first + 1) / (end - first) - spare * (i - first) / (end - first);
            out[i].translate(shift, 0);
            out[i].setWidth(out[i].width() + extra);
            shift += extra;
        }
    }
    return out;
}

void WrapTabBar::relayout()
{
    rects_ = layoutFor(width());
    update();
}

int WrapTabBar::heightForWidth(int width) const
{
    int bottom = 0;
    for (const QRect& r : layoutFor(width)) bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

QSize WrapTabBar::sizeHint() const
{
    int total = 0;
    for (int i = 0; i < pages_->count(); ++i) total += tabSize(i).width();
    const int w = std::max(width(), 100);
    return {std::min(total, w), heightForWidth(w)};
}

QSize WrapTabBar::minimumSizeHint() const
{
    int widest = 0;
    for (int i = 0; i < pages_->count(); ++i) widest = std::max(widest, tabSize(i).width());
    return {widest, heightForWidth(std::max(width(), widest))};
}

bool WrapTabBar::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
        updateGeometry();
    }
    return QWidget::event(event);
}

void WrapTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WrapTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    const int current = pages_->currentIndex();
    for (int i = 0; i < rects_.size(); ++i) {
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.rect = rects_.at(i);
        opt.text = pages_->tabText(i);
        opt.shape = bottom_ ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
        opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (i == current) opt.state |= QStyle::State_Selected;
        if (i == hover_) opt.state |= QStyle::State_MouseOver;
        const bool first = i == 0 || rects_.at(i - 1).top() != opt.rect.top();
        const bool last = i + 1 == rects_.size() || rects_.at(i + 1).top() != opt.rect.top();
        opt.position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first       ? QStyleOptionTab::Beginning
                       : last        ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
        p.drawControl(QStyle::CE_TabBarTab, opt);
    }
}

void WrapTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int index = tabAt(event->position().toPoint());
    if (index >= 0) pages_->setCurrentIndex(index);
}

void WrapTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int index = tabAt(event->position().toPoint());
    if (index != hover_) {
        hover_ = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void WrapTabBar::leaveEvent(QEvent* event)
{
    hover_ = -1;
    update();
    QWidget::leaveEvent(event);
}
