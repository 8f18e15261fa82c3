#pragma once
// The program's pictures, drawn at run time: page icons for the tool bar and
// the status bar, navigation arrows, the program logo.

#include <QIcon>
#include <QPixmap>

QIcon pageIcon(int pageIndex);
QPixmap pagePixmap(int pageIndex, int size);
enum class NavArrow { Previous, Next, Back };
QIcon navIcon(NavArrow arrow);
QPixmap logoPixmap(int size);
QIcon appIcon();
