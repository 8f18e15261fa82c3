#include "uikit/screenfit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace {

// The window manager's frame around `w`: measured once it is shown, else a
// title bar and thin borders.
QMargins frameOf(const QWidget* w)
{
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    if (w->isVisible() && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    return {4, title + 4, 4, 4};
}

QRect workArea(const QWidget* window, const QWidget* reference)
{
    QScreen* screen = ScreenOf(reference ? reference : window);
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void place(QWidget* window, QRect area, QSize size, bool centre)
{
    const QMargins frame = frameOf(window);
    const QSize room = area.marginsRemoved(frame).size();
    size = size.boundedTo(room).expandedTo(window->minimumSize().boundedTo(room));
    if (size != window->size()) window->resize(size);
    QRect outer = QRect(QPoint(0, 0), window->size()).marginsAdded(frame);
    if (centre) {
        outer.moveCenter(area.center());
    } else {
        outer.moveTopLeft(window->frameGeometry().topLeft());
    }
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() - outer.width() + 1)));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1)));
    window->move(outer.topLeft()); // move() places the frame's corner
}

// Rows at least as tall as a check box and two pixels on each side.
class CheckRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QWidget* view = option.widget;
        const int box = (view ? view->style() : QApplication::style())->pixelMetric(QStyle::PM_IndicatorHeight, &option, view);
        size.setHeight(std::max(size.height(), box + 4));
        return size;
    }
};

} // namespace

QScreen* ScreenOf(const QWidget* reference)
{
    if (reference) {
        if (QScreen* s = reference->window()->screen()) return s;
    }
    return QGuiApplication::primaryScreen();
}

void CentreOnScreen(QWidget* window, const QWidget* reference, QSize wanted)
{
    place(window, workArea(window, reference), wanted, true);
}

void KeepOnScreen(QWidget* window, const QWidget* reference, QSize wanted)
{
    place(window, workArea(window, reference), wanted, false);
}

FittingScrollArea::FittingScrollArea(QWidget* widget, QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(widget);
}

QSize FittingScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

QSize FittingScrollArea::minimumSizeHint() const
{
    return QSize(240, 160);
}

void ShowRowsWhole(QAbstractItemView* view, int rows)
{
    int row = 0, header = 0;
    if (auto* table = qobject_cast<QTableView*>(view)) {
        row = table->verticalHeader()->defaultSectionSize();
        if (!table->horizontalHeader()->isHidden()) header = table->horizontalHeader()->sizeHint().height();
    } else {
        row = view->sizeHintForRow(0);
        if (auto* tree = qobject_cast<QTreeView*>(view); tree && !tree->isHeaderHidden())
            header = tree->header()->sizeHint().height();
    }
    if (row <= 0) row = view->fontMetrics().height() + 6;
    view->setMinimumHeight(std::max(view->minimumHeight(), rows * row + header + 2 * view->frameWidth()));
}

void GiveCheckBoxesRoom(QAbstractItemView* view)
{
    view->setItemDelegate(new CheckRowDelegate(view));
}
