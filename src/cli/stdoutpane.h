#pragma once
// The CLI's output pane: prints each line once it can no longer change. The last
// line may still be appended to or replaced, so it is held until the next line
// starts or the run ends (finish()).

#include "app/outputpane.h"

#include <cstdio>

// Flushes `out` once the event loop is next idle: a burst of lines costs one write,
// while a line that ends a burst still shows at once.
void FlushSoon(std::FILE* out);

// Called before any line or record goes to standard output (the progress line
// on standard error erases itself there); null: nothing.
void SetBeforeOutput(void (*hook)());
void BeforeOutput();

class StdoutPane : public OutputPane {
public:
    explicit StdoutPane(std::FILE* out = stdout) : out_(out) {}
    ~StdoutPane() override { finish(); }

    int lineCount() const override { return count_; }
    QString line(int index) const override;
    void pushLine(const QString& text) override;
    void setLastLine(const QString& text) override;
    void clear() override;
    // Prints the held last line.
    void finish();
    // The last printed line that is not blank.
    QString lastWords() const { return lastWords_; }

private:
    void emitLine(const QString& text);
    std::FILE* out_;
    int count_ = 0;
    bool holding_ = false;
    QString last_;
    QString lastWords_;
};
