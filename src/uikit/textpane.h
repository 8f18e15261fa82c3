#pragma once
// The output pane on screen: a read-only plain-text view holding one block per
// line, implementing the pane contract the tools write through.
//
// New lines are collected and inserted into the document in one step when the
// event loop next runs (or earlier, when something reads the document), so a
// tool writing a million lines keeps the window responsive.
//
// Failed insertions (the text limit reached, or a failure a subclass reports
// from insertAt) take the recovery path: the lines added by the failed change
// are removed and the whole text, with the change applied, is put back in one
// insertion; the pane never ends up with half a change.

#include "app/outputpane.h"

#include <QPlainTextEdit>

class TextPane : public QPlainTextEdit, public OutputPane {
    Q_OBJECT
public:
    explicit TextPane(QWidget* parent = nullptr);

    static constexpr qint64 DefaultTextLimit = 1000000000;
    static constexpr int FlushDelayMs = 20;
    void setTextLimit(qint64 limit) { limit_ = limit; }
    qint64 textLimit() const { return limit_; }

    // OutputPane
    int lineCount() const override;
    QString line(int index) const override;
    void pushLine(const QString& text) override;
    void setLastLine(const QString& text) override;
    void setLine(int index, const QString& text) override;
    void clear() override;
    bool hasKeyboardFocus() const override;
    void requestScrollToEnd() override;
    int selectionStart() const override;
    void select(int start, int length) override;
    QString text() const override;

    // Selection length in contract offsets (a line end counts two characters).
    int selectionLength() const;
    bool hasSelectedText() const;
    // Copy: with nothing selected the whole text is selected first.
    void copyAll();
    void selectAllText();
    // True while a scroll-to-end request is waiting for the event loop.
    bool scrollPending() const { return scrollPending_; }
    // Number of recoveries so far (diagnostics).
    int recoveries() const { return recoveries_; }
    // Puts the collected lines into the document now.
    void flush();
    // Index of the line that holds the caret.
    int caretLine();

protected:
    // Ctrl+C with nothing selected copies the whole pane.
    void keyPressEvent(QKeyEvent* event) override;
    // Inserts text at the cursor; false when the insertion was refused.
    virtual bool insertAt(QTextCursor& cursor, const QString& text);

private:
    int offsetToPosition(int offset) const;
    int positionToOffset(int position) const;
    void recover(int linesBefore, const QString& rebuilt);
    void truncateToLines(int count);

    int documentLines() const;
    void scheduleFlush();

    QStringList pending_;   // whole lines after the document's last line
    qint64 pendingChars_ = 0;
    bool flushScheduled_ = false;
    qint64 limit_ = DefaultTextLimit;
    bool empty_ = true;
    bool scrollPending_ = false;
    int recoveries_ = 0;
};
