#pragma once
// The terminal's key tables: the byte sequence a function, cursor or editing key
// sends in each of the three key sets ("FKeys": 1 SCO, 2 VT100, 3 A11), and the
// "Arrow" translation of cursor sequences to their application-mode form.
//
//   SCO    the SCO console: F1-F12 = ESC [ M .. ESC [ X, Home/End = ESC [ H / F,
//          PgUp/PgDn = ESC [ I / G, Ins = ESC [ L, Del = DEL (127)
//   VT100  F1-F4 = ESC O P .. S, F5-F12 = ESC [ 15~ .. 24~, Home/End = ESC [ H / F,
//          Ins/Del/PgUp/PgDn = ESC [ 2~ / 3~ / 5~ / 6~
//   A11    the Linux console: F1-F5 = ESC [ [ A .. E, F6-F12 as VT100,
//          Home/End = ESC [ 1~ / 4~, Ins/Del/PgUp/PgDn as VT100
// The arrows are ESC [ A (up), B (down), C (right), D (left) in every set.

#include <QByteArray>

enum TelnetKeySet { TelnetKeysSCO = 1, TelnetKeysVT100 = 2, TelnetKeysA11 = 3 };

// The sequence of a Qt::Key in a key set; empty when the key has none there
// (plain characters are sent as they are typed).
QByteArray TelnetKeySequence(int qtKey, int keySet);

// With `arrow` on, a three-byte ESC "[" X with X in "A".."D" or "F".."I" becomes
// ESC "O" X; everything else is returned unchanged.
QByteArray TelnetArrowMode(const QByteArray& sequence, bool arrow);
