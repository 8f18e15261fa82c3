#pragma once
// The system clock: reading it (CLOCK_REALTIME) and setting it (clock_settime,
// which needs CAP_SYS_TIME). Every caller goes through systemClock(), so tests
// put a clock of their own in its place and never touch the machine's.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {

class SystemClock {
public:
    virtual ~SystemClock() = default;
    // Nanoseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t nowNs() const;
    // Sets the clock; 0 on success, else the errno value.
    virtual int setNs(std::int64_t unixNs);
};

// The clock in use (the real one unless replaced).
SystemClock& systemClock();
// Replaces the clock; nullptr restores the real one. Not owned.
void setSystemClock(SystemClock* replacement);

// The text for a failed clock_settime: the system's text, and for EPERM the
// capability that is missing.
QString SetClockErrorText(int err);

// The time daemons running on this machine (chronyd, ntpd, systemd-timesyncd,
// openntpd, ...) by process name, read from `procRoot` ("/proc").
QStringList RunningTimeDaemons(const QString& procRoot = QStringLiteral("/proc"));

} // namespace platform
