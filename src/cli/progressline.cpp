#include "cli/progressline.h"

#include <unistd.h>

#include <cerrno>

QString ProgressLineText(qint64 done, qint64 total, qint64 found, qint64 elapsedMs)
{
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    QString line = QStringLiteral("[%1%] %2/%3 done, %4 found")
                       .arg(percent, 3)
                       .arg(done)
                       .arg(total)
                       .arg(found);
    if (done <= 0 || elapsedMs <= 0) return line;
    const double rate = double(done) * 1000.0 / double(elapsedMs);
    const qint64 leftSec = qint64(double(total - done) / rate + 0.5);
    const QString left = leftSec >= 3600
                             ? QStringLiteral("%1:%2:%3")
                                   .arg(leftSec / 3600)
                                   .arg(leftSec / 60 % 60, 2, 10, QLatin1Char('0'))
                                   .arg(leftSec % 60, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("%1:%2").arg(leftSec / 60).arg(leftSec % 60, 2, 10, QLatin1Char('0'));
    return line + QStringLiteral(", %1/s, %2 left").arg(rate, 0, 'f', rate < 10 ? 1 : 0).arg(left);
}

ProgressLine::ProgressLine(int fd, bool enabled) : fd_(fd), active_(enabled && ::isatty(fd) == 1) {}

void ProgressLine::update(qint64 done, qint64 total, qint64 found)
{
    if (!active_ || total <= 0) return;
    // Carriage return, the text, then erase what a longer line left behind.
    write("\r" + ProgressLineText(done, total, found, clock_.isValid() ? clock_.elapsed() : 0).toUtf8() + "\033[K");
    drawn_ = true;
}

void ProgressLine::clear()
{
    if (!drawn_) return;
    write("\r\033[K");
    drawn_ = false;
}

void ProgressLine::write(const QByteArray& bytes)
{
    qsizetype off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + off, size_t(bytes.size() - off));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a terminal that is gone: the line is not worth an error
        off += n;
    }
}
