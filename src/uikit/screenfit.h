#pragma once
// Top-level windows placed on the screen that holds a reference window, inside
// that screen's available geometry (its work area).

#include <QRect>

class QScreen;
class QWidget;

// The screen of `reference`'s window (the primary screen without one).
QScreen* ScreenOf(const QWidget* reference);
// Resizes `window` (a top-level widget) to `wanted`, no larger than the work
// area of `reference`'s screen less the window frame, and centres it there.
void CentreOnScreen(QWidget* window, const QWidget* reference, QSize wanted);
// Moves `window` back inside the work area of its screen, shrinking it when it
// is larger.
void KeepOnScreen(QWidget* window, const QWidget* reference);
