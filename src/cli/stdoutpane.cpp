#include "cli/stdoutpane.h"

QString StdoutPane::line(int index) const
{
    // Printed lines are gone; only the last line can be read back.
    return (holding_ && index == count_ - 1) ? last_ : QString();
}

void StdoutPane::pushLine(const QString& text)
{
    if (holding_) emitLine(last_);
    last_ = text;
    holding_ = true;
    ++count_;
}

void StdoutPane::setLastLine(const QString& text)
{
    if (!holding_) {
        pushLine(text);
        return;
    }
    last_ = text;
}

void StdoutPane::clear()
{
    finish();
    count_ = 0;
}

void StdoutPane::finish()
{
    if (!holding_) return;
    emitLine(last_);
    holding_ = false;
    last_.clear();
}

void StdoutPane::emitLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}
