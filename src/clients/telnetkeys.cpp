#include "clients/telnetkeys.h"

#include <Qt>

namespace {

QByteArray csi(const char* tail)
{
    return QByteArray("\x1b[") + tail;
}

} // namespace

QByteArray TelnetKeySequence(int qtKey, int keySet)
{
    switch (qtKey) {
    case Qt::Key_Up: return csi("A");
    case Qt::Key_Down: return csi("B");
    case Qt::Key_Right: return csi("C");
    case Qt::Key_Left: return csi("D");
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        const int n = qtKey - Qt::Key_F1; // 0-based
        if (keySet == TelnetKeysSCO) return csi("") + char('M' + n);
        if (n < 4 && keySet == TelnetKeysVT100) return QByteArray("\x1bO") + char('P' + n);
        if (n < 5 && keySet == TelnetKeysA11) return csi("[") + char('A' + n);
        static const char* const high[] = {"15~", "17~", "18~", "19~", "20~", "21~", "23~", "24~"};
        if (n >= 4) return csi(high[n - 4]);
        return {};
    }
    const bool sco = keySet == TelnetKeysSCO;
    const bool a11 = keySet == TelnetKeysA11;
    switch (qtKey) {
    case Qt::Key_Home: return a11 ? csi("1~") : csi("H");
    case Qt::Key_End: return a11 ? csi("4~") : csi("F");
    case Qt::Key_PageUp: return sco ? csi("I") : csi("5~");
    case Qt::Key_PageDown: return sco ? csi("G") : csi("6~");
    case Qt::Key_Insert: return sco ? csi("L") : csi("2~");
    case Qt::Key_Delete: return sco ? QByteArray("\x7f") : csi("3~");
    default: return {};
    }
}

QByteArray TelnetArrowMode(const QByteArray& sequence, bool arrow)
{
    if (!arrow || sequence.size() != 3 || sequence[0] != '\x1b' || sequence[1] != '[') return sequence;
    const char x = sequence[2];
    if ((x >= 'A' && x <= 'D') || (x >= 'F' && x <= 'I')) return QByteArray("\x1bO") + x;
    return sequence;
}
