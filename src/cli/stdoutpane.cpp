#include "cli/stdoutpane.h"

#include <QCoreApplication>
#include <QTimer>

#include <set>

void FlushSoon(std::FILE* out)
{
    static std::set<std::FILE*> pending;
    if (!QCoreApplication::instance()) {
        std::fflush(out);
        return;
    }
    if (!pending.insert(out).second) return;
    if (pending.size() > 1) return; // a flush is already on its way
    QTimer::singleShot(0, [] {
        for (std::FILE* f : pending) std::fflush(f);
        pending.clear();
    });
}

namespace {
void (*beforeOutput)() = nullptr;
} // namespace

void SetBeforeOutput(void (*hook)()) { beforeOutput = hook; }

void BeforeOutput()
{
    if (beforeOutput) beforeOutput();
}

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
    if (!text.trimmed().isEmpty()) lastWords_ = text.trimmed();
    BeforeOutput();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out_);
    std::fputc('\n', out_);
    FlushSoon(out_);
}
