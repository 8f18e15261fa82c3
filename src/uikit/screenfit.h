#pragma once
// Top-level windows placed on the screen that holds a reference window, inside
// that screen's available geometry (its work area).

#include <QRect>
#include <QScrollArea>

class QAbstractItemView;
class QScreen;
class QWidget;

// The screen of `reference`'s window (the primary screen without one).
QScreen* ScreenOf(const QWidget* reference);
// Resizes `window` (a top-level widget) to `wanted`, no larger than the work
// area of `reference`'s screen less the window frame, and centres it there.
void CentreOnScreen(QWidget* window, const QWidget* reference, QSize wanted);
// Resizes `window` to `wanted` as above and moves it back inside that work
// area where it stands outside.
void KeepOnScreen(QWidget* window, const QWidget* reference, QSize wanted);

// A scroll area that asks for the whole of its widget: the window takes the
// widget's size where the screen has room, and scrolls where it has not.
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* widget, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// Gives the rows of `view` room for a check box with a little space above and
// below it: the style draws its frame half a pixel outside the box, and rows
// of a small font are no taller than the box.
void GiveCheckBoxesRoom(QAbstractItemView* view);

// Makes `view` at least tall enough to show `rows` rows (and its header)
// without scrolling.
void ShowRowsWhole(QAbstractItemView* view, int rows);
