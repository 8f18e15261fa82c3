#include "app/ui/textpane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

TextPane::TextPane(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

int TextPane::lineCount() const
{
    return empty_ ? 0 : document()->blockCount();
}

QString TextPane::line(int index) const
{
    if (index < 0 || index >= lineCount()) return QString();
    return document()->findBlockByNumber(index).text();
}

bool TextPane::insertAt(QTextCursor& cursor, const QString& text)
{
    if (qint64(document()->characterCount()) + text.size() > limit_) return false;
    cursor.insertText(text);
    return true;
}

void TextPane::pushLine(const QString& text)
{
    const int before = lineCount();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const bool ok = empty_ ? insertAt(cursor, text) : insertAt(cursor, QStringLiteral("\n") + text);
    if (ok) {
        empty_ = false;
        return;
    }
    truncateToLines(before);
    const QString full = this->text();
    recover(before, before == 0 ? text : full + QStringLiteral("\r\n") + text);
}

void TextPane::setLastLine(const QString& text)
{
    if (empty_) {
        pushLine(text);
        return;
    }
    const int before = lineCount();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    if (insertAt(cursor, text)) return;
    truncateToLines(before - 1);
    const QString full = this->text();
    recover(before, before - 1 == 0 ? text : full + QStringLiteral("\r\n") + text);
}

void TextPane::truncateToLines(int count)
{
    if (count <= 0) {
        QPlainTextEdit::clear();
        empty_ = true;
        return;
    }
    if (count >= lineCount()) return;
    QTextCursor cursor(document());
    cursor.setPosition(document()->findBlockByNumber(count - 1).position()
                       + document()->findBlockByNumber(count - 1).length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TextPane::recover(int linesBefore, const QString& rebuilt)
{
    (void)linesBefore;
    ++recoveries_;
    QString plain = rebuilt;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (plain.size() >= limit_) plain.truncate(int(qMin<qint64>(limit_ - 1, plain.size())));
    QPlainTextEdit::clear();
    QTextCursor cursor(document());
    cursor.insertText(plain);
    empty_ = false;
}

void TextPane::clear()
{
    QPlainTextEdit::clear();
    empty_ = true;
}

bool TextPane::hasKeyboardFocus() const
{
    return hasFocus();
}

void TextPane::requestScrollToEnd()
{
    if (scrollPending_) return;
    scrollPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPending_ = false;
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        },
        Qt::QueuedConnection);
}

QString TextPane::text() const
{
    if (empty_) return QString();
    QString plain = toPlainText();
    plain.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return plain;
}

// A contract offset counts "\r\n" between lines; the document counts one
// separator. Offset of block b's start = position + b.
int TextPane::positionToOffset(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return position + (block.isValid() ? block.blockNumber() : 0);
}

int TextPane::offsetToPosition(int offset) const
{
    if (offset <= 0) return 0;
    int lo = 0, hi = document()->blockCount() - 1;
    while (lo < hi) { // last block whose start offset <= offset
        const int mid = (lo + hi + 1) / 2;
        if (document()->findBlockByNumber(mid).position() + mid <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = document()->findBlockByNumber(lo);
    const int inBlock = offset - (block.position() + lo);
    return block.position() + qMin(inBlock, block.length() - 1);
}

int TextPane::selectionStart() const
{
    return positionToOffset(textCursor().selectionStart());
}

int TextPane::selectionLength() const
{
    const QTextCursor c = textCursor();
    return positionToOffset(c.selectionEnd()) - positionToOffset(c.selectionStart());
}

bool TextPane::hasSelectedText() const
{
    return textCursor().hasSelection();
}

void TextPane::select(int start, int length)
{
    QTextCursor cursor(document());
    cursor.setPosition(offsetToPosition(start));
    cursor.setPosition(offsetToPosition(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextPane::copyAll()
{
    if (!textCursor().hasSelection()) QPlainTextEdit::selectAll();
    copy();
}

void TextPane::selectAllText()
{
    QPlainTextEdit::selectAll();
}
