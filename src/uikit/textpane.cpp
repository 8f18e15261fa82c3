#include "uikit/textpane.h"

#include <QKeyEvent>
#include <utility>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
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

int TextPane::documentLines() const
{
    return empty_ ? 0 : document()->blockCount();
}

int TextPane::lineCount() const
{
    return documentLines() + int(pending_.size());
}

QString TextPane::line(int index) const
{
    const int inDocument = documentLines();
    if (index < 0 || index >= lineCount()) return QString();
    if (index >= inDocument) return pending_.at(index - inDocument);
    return document()->findBlockByNumber(index).text();
}

bool TextPane::insertAt(QTextCursor& cursor, const QString& text)
{
    if (qint64(document()->characterCount()) + text.size() > limit_) return false;
    cursor.insertText(text);
    return true;
}

void TextPane::scheduleFlush()
{
    // Lines arriving one by one are gathered for a moment: each insertion into
    // the document costs far more than the line itself.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QTimer::singleShot(FlushDelayMs, this, &TextPane::flush);
}

void TextPane::flush()
{
    flushScheduled_ = false;
    if (pending_.isEmpty()) return;
    const QStringList lines = std::exchange(pending_, QStringList());
    pendingChars_ = 0;
    const int before = documentLines();
    QString batch = lines.join(QLatin1Char('\n'));
    if (before > 0) batch.prepend(QLatin1Char('\n'));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (insertAt(cursor, batch)) {
        empty_ = false;
        return;
    }
    truncateToLines(before);
    const QString full = text();
    recover(before, before == 0 ? lines.join(QStringLiteral("\r\n")) : full + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")));
}

void TextPane::pushLine(const QString& text)
{
    pending_.append(text);
    pendingChars_ += text.size() + 1;
    scheduleFlush();
}

void TextPane::setLine(int index, const QString& text)
{
    if (index == lineCount() - 1) return setLastLine(text);
    flush(); // lines still collected for insertion become blocks
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void TextPane::setLastLine(const QString& text)
{
    if (!pending_.isEmpty()) {
        pendingChars_ += text.size() - pending_.last().size();
        pending_.last() = text;
        return;
    }
    if (empty_) {
        pushLine(text);
        return;
    }
    const int before = documentLines();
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
    if (count >= documentLines()) return;
    QTextCursor cursor(document());
    const QTextBlock last = document()->findBlockByNumber(count - 1);
    cursor.setPosition(last.position() + last.length() - 1);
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
    pending_.clear();
    pendingChars_ = 0;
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
            flush();
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        },
        Qt::QueuedConnection);
}

QString TextPane::text() const
{
    QString out;
    out.reserve(int(qMin<qint64>(qint64(document()->characterCount()) * 21 / 20 + pendingChars_ * 2, 1 << 30)));
    bool first = true;
    if (!empty_) {
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
            if (!first) out += QLatin1String("\r\n");
            out += b.text();
            first = false;
        }
    }
    for (const QString& l : pending_) {
        if (!first) out += QLatin1String("\r\n");
        out += l;
        first = false;
    }
    return out;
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
    const_cast<TextPane*>(this)->flush();
    return positionToOffset(textCursor().selectionStart());
}

int TextPane::selectionLength() const
{
    const_cast<TextPane*>(this)->flush();
    const QTextCursor c = textCursor();
    return positionToOffset(c.selectionEnd()) - positionToOffset(c.selectionStart());
}

bool TextPane::hasSelectedText() const
{
    const_cast<TextPane*>(this)->flush();
    return textCursor().hasSelection();
}

void TextPane::select(int start, int length)
{
    flush();
    QTextCursor cursor(document());
    cursor.setPosition(offsetToPosition(start));
    cursor.setPosition(offsetToPosition(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextPane::copyAll()
{
    flush();
    if (!textCursor().hasSelection()) QPlainTextEdit::selectAll();
    copy();
}

void TextPane::selectAllText()
{
    flush();
    QPlainTextEdit::selectAll();
}

void TextPane::keyPressEvent(QKeyEvent* event)
{
    flush();
    if (event->matches(QKeySequence::Copy)) {
        copyAll();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

int TextPane::caretLine()
{
    flush();
    return textCursor().blockNumber();
}
