#pragma once
// A pane for one target of a parallel sweep: it keeps the target's lines and,
// once the target is the oldest one still running, writes them through to the
// tool's pane. Targets therefore appear in target order, each block whole, as
// if they had been probed one after the other.

#include "app/outputpane.h"

class RelayPane : public OutputPane {
public:
    explicit RelayPane(OutputPane& target) : target_(target) {}

    int lineCount() const override { return own_.lineCount(); }
    QString line(int index) const override { return own_.line(index); }
    void pushLine(const QString& text) override
    {
        own_.pushLine(text);
        if (live_) target_.pushLine(text);
    }
    void setLastLine(const QString& text) override
    {
        own_.setLastLine(text);
        if (live_) target_.setLastLine(text);
    }
    void clear() override { own_.clear(); }
    bool hasKeyboardFocus() const override { return live_ && target_.hasKeyboardFocus(); }
    void requestScrollToEnd() override
    {
        if (live_) target_.requestScrollToEnd();
    }

    // Writes what was kept so far and passes later writes straight through.
    void goLive()
    {
        if (live_) return;
        live_ = true;
        for (int i = 0; i < own_.lineCount(); ++i) AppendLine(target_, own_.line(i));
    }
    bool isLive() const { return live_; }

private:
    OutputPane& target_;
    MemoryPane own_;
    bool live_ = false;
};
