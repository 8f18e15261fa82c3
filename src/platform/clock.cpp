#include "platform/clock.h"

#include "platform/sockerr.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>

namespace platform {

std::int64_t SystemClock::nowNs() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int SystemClock::setNs(std::int64_t unixNs)
{
    timespec ts{};
    ts.tv_sec = time_t(unixNs / 1000000000);
    ts.tv_nsec = long(unixNs % 1000000000);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        --ts.tv_sec;
    }
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

namespace {
SystemClock realClock;
SystemClock* current = &realClock;
} // namespace

SystemClock& systemClock() { return *current; }

void setSystemClock(SystemClock* replacement) { current = replacement ? replacement : &realClock; }

QString SetClockErrorText(int err)
{
    QString text = SystemErrorText(err);
    if (err == EPERM) text += QStringLiteral(" (setting the clock needs the CAP_SYS_TIME capability)");
    return text;
}

QStringList RunningTimeDaemons(const QString& procRoot)
{
    // Process names as the kernel keeps them (at most 15 characters).
    static const QStringList known = {QStringLiteral("chronyd"), QStringLiteral("ntpd"),
                                      QStringLiteral("systemd-timesyn"), QStringLiteral("openntpd"),
                                      QStringLiteral("ntpd-rs"), QStringLiteral("timed")};
    QStringList found;
    const QDir proc(procRoot);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric) continue;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        if (name == QLatin1String("systemd-timesyn")) name = QStringLiteral("systemd-timesyncd");
        if ((known.contains(name) || name == QLatin1String("systemd-timesyncd")) && !found.contains(name))
            found << name;
    }
    found.sort();
    return found;
}

} // namespace platform
