#pragma once
// The output pane on screen: a read-only plain-text view holding one block per
// line, implementing the pane contract the tools write through.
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
    void setTextLimit(qint64 limit) { limit_ = limit; }
    qint64 textLimit() const { return limit_; }

    // OutputPane
    int lineCount() const override;
    QString line(int index) const override;
    void pushLine(const QString& text) override;
    void setLastLine(const QString& text) override;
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

protected:
    // Inserts text at the cursor; false when the insertion was refused.
    virtual bool insertAt(QTextCursor& cursor, const QString& text);

private:
    int offsetToPosition(int offset) const;
    int positionToOffset(int position) const;
    void recover(int linesBefore, const QString& rebuilt);
    void truncateToLines(int count);

    qint64 limit_ = DefaultTextLimit;
    bool empty_ = true;
    bool scrollPending_ = false;
    int recoveries_ = 0;
};
