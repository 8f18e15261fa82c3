#pragma once
// The output pane contract: every tool writes its text through these writers onto
// an abstract pane, so the same engine serves the window, the CLI and the tests.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class OutputPane {
public:
    virtual ~OutputPane() = default;

    virtual int lineCount() const = 0;
    virtual QString line(int index) const = 0;
    // Adds a new last line / replaces the last line. The text holds no line breaks.
    virtual void pushLine(const QString& text) = 0;
    virtual void setLastLine(const QString& text) = 0;
    // Replaces any line (tools that decorate earlier lines). The default reaches
    // the last line only; panes that keep every line override it.
    virtual void setLine(int index, const QString& text)
    {
        if (index == lineCount() - 1) setLastLine(text);
    }
    virtual void clear() = 0;

    // The view side; a pane without a view ignores these.
    virtual bool hasKeyboardFocus() const { return false; }
    virtual void requestScrollToEnd() {}
    // Selection as 0-based offsets into text() (lines joined by "\r\n").
    virtual int selectionStart() const { return 0; }
    virtual void select(int start, int length) { (void)start; (void)length; }

    // Whole text, lines joined by "\r\n".
    virtual QString text() const;
    QStringList lines() const;
};

// Pane that keeps its lines in memory (tests, reports built off-screen).
class MemoryPane : public OutputPane {
public:
    int lineCount() const override { return lines_.size(); }
    QString line(int index) const override { return lines_.value(index); }
    void pushLine(const QString& text) override { lines_.append(text); }
    void setLastLine(const QString& text) override;
    void setLine(int index, const QString& text) override
    {
        if (index >= 0 && index < lines_.size()) lines_[index] = text;
    }
    void clear() override { lines_.clear(); selStart_ = selLength_ = 0; }
    bool hasKeyboardFocus() const override { return focus_; }
    void requestScrollToEnd() override { ++scrollRequests_; }
    int selectionStart() const override { return selStart_; }
    void select(int start, int length) override { selStart_ = start; selLength_ = length; }

    void setKeyboardFocus(bool on) { focus_ = on; }
    int scrollRequests() const { return scrollRequests_; }
    int selectionLength() const { return selLength_; }

private:
    QStringList lines_;
    bool focus_ = false;
    int scrollRequests_ = 0;
    int selStart_ = 0;
    int selLength_ = 0;
};

// The writers. The first three remove NUL characters from the text first.
// Text containing line breaks ("\r\n", "\n" or "\r") spreads over several lines.
void AppendLine(OutputPane& pane, const QString& text);
void AppendToLastLine(OutputPane& pane, const QString& text);
void ReplaceLastLine(OutputPane& pane, const QString& text);
// Received server text: a CR is put before every LF that lacks one, then the
// result is appended to the last line, so the text breaks where it has line ends.
void AppendReceivedText(OutputPane& pane, const QString& data);
void ScrollToEnd(OutputPane& pane);
// The lines a text gives on a pane: NULs removed, split at line breaks.
QStringList PaneLines(const QString& text);

// " ms" under 10 seconds, else " sec"; hours of the duration are not counted.
QString FormatDuration(qint64 msecs);

// Trims the text; moves it (or puts it) at the top of the history, dropping the
// first older equal entry (case-sensitive). Returns false for an empty text.
bool AddToHistory(QStringList& items, const QString& text);

// Finds T in text from a 0-based position; -1 when absent. Without matchCase both
// are compared lower-cased; wholeWord skips hits touching a letter or digit.
int SearchText(const QString& text, const QString& needle, int from, bool wholeWord, bool matchCase);
// Search in a pane: from the start, or one character past the selection start.
// Selects the hit and returns its 0-based position, or -1.
int SearchPane(OutputPane& pane, const QString& needle, bool fromStart, bool wholeWord, bool matchCase);

// A list as seen by the search: rows of caption + sub-items.
struct SearchRows {
    QVector<QStringList> rows; // caption first, then sub-items
    int columns = 1;           // only columns-1 sub-items take part
    int focusedRow = -1;       // -1: nothing selected
};
// Index of the first matching row from the start row (no wrap-around), or -1.
int SearchList(const SearchRows& list, const QString& needle, bool fromStart, bool wholeWord, bool matchCase);
