#pragma once
// The one-line progress of a long run on standard error (sweeps, scans, host
// lists): items done of all, found, rate and time left, redrawn in place a few
// times a second. Only when standard error is a terminal and --quiet was not
// given; the line is erased before anything else is printed and at the end.

#include <QElapsedTimer>
#include <QString>

// "[ 42%] 420/1000 done, 12 found, 84.0/s, 0:06 left": the line's text. No rate
// and no time left before anything is done.
QString ProgressLineText(qint64 done, qint64 total, qint64 found, qint64 elapsedMs);

class ProgressLine {
public:
    // Draws on `fd` (standard error) when it is a terminal and `enabled`.
    ProgressLine(int fd, bool enabled);
    bool active() const { return active_; }
    void start() { clock_.start(); }
    void update(qint64 done, qint64 total, qint64 found);
    // Erases the line when one is drawn.
    void clear();

private:
    void write(const QByteArray& bytes);
    int fd_;
    bool active_;
    bool drawn_ = false;
    QElapsedTimer clock_;
};
