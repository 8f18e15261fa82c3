#include "monitors/TrapFilter.h"

#include "app/boundedread.h"
#include "app/lerecords.h"
#include "codec/ber.h"
#include "codec/trap.h"
#include "codec/trapfilter.h"
#include "app/settings.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Eight strings of at most 65535 bytes and a few numbers: a larger file is none.
constexpr qint64 FilterFileLimit = qint64(1) << 20;

const QLatin1String kCrLf("\r\n");

} // namespace

QString TrapListText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        if (!line.isEmpty()) text += kCrLf + line;
    return text.isEmpty() ? text : text + kCrLf;
}

QStringList TrapListLines(const QString& text)
{
    QStringList lines = text.split(kCrLf);
    lines.removeAll(QString());
    return lines;
}

bool LoadTrapFilter(const QString& path, TTrapRec& record, QString* error)
{
    record = TTrapRec();
    QByteArray data;
    if (!ReadBoundedFile(path, &data, error, FilterFileLimit)) return false;
    const auto parsed = codec::trapfilter::Parse(
        {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())});
    if (!parsed) {
        *error = QString::fromStdString(parsed.error);
        return false;
    }
    const codec::trapfilter::File& in = *parsed.value;
    const auto latin1 = [](const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); };
    const auto bytes = [](const auto& s) { return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())); };
    TTrapFilter& f = record.Filter;
    f.DeviceMode = in.deviceMode;
    f.DeviceList = latin1(in.deviceList);
    f.SpecificMode = in.specificMode;
    f.SpecificList = latin1(in.specificList);
    f.EnterpriseMode = in.enterpriseMode;
    f.EnterpriseList = latin1(in.enterpriseList);
    f.GenericMode = in.genericMode;
    f.GenericSet = in.genericSet;
    f.OidCheck = in.oidCheck;
    f.Condition = in.condition;
    f.Oid = latin1(in.oid);
    f.Value = latin1(in.value);
    f.Reserved17 = bytes(in.reserved17);
    f.ReservedText1 = bytes(in.reservedText1);
    f.ReservedText2 = bytes(in.reservedText2);
    record.Reserved = in.reserved;
    return true;
}

bool SaveTrapFilter(const QString& path, const TTrapRec& record, QString* error)
{
    const TTrapFilter& f = record.Filter;
    codec::trapfilter::File out;
    const auto latin1 = [](const QString& s) { return s.toLatin1().toStdString(); };
    out.deviceMode = f.DeviceMode;
    out.deviceList = latin1(f.DeviceList);
    out.specificMode = f.SpecificMode;
    out.specificList = latin1(f.SpecificList);
    out.enterpriseMode = f.EnterpriseMode;
    out.enterpriseList = latin1(f.EnterpriseList);
    out.genericMode = f.GenericMode;
    out.genericSet = f.GenericSet;
    out.oidCheck = f.OidCheck;
    out.condition = f.Condition;
    out.oid = latin1(f.Oid);
    out.value = latin1(f.Value);
    out.reserved17.assign(f.Reserved17.begin(), f.Reserved17.end());
    out.reservedText1 = f.ReservedText1.toStdString();
    out.reservedText2 = f.ReservedText2.toStdString();
    out.reserved = record.Reserved;
    const codec::Bytes bytes = codec::trapfilter::Serialize(out);
    return SaveRecordFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), error);
}

TTrapRec& LiveTrapFilter()
{
    static TTrapRec record;
    return record;
}

void InstallTrapFilterHooks()
{
    SetTrapFilterHooks(
        [](const QString& path) -> QString {
            // No file yet: no filter (every trap passes).
            if (!QFileInfo::exists(path)) {
                LiveTrapFilter() = TTrapRec();
                return QString();
            }
            QString error;
            return ReloadTrapFilter(path, LiveTrapFilter(), &error) ? QString() : error;
        },
        [](const QString& path) -> QString {
            QString error;
            return SaveTrapFilter(path, LiveTrapFilter(), &error) ? QString() : error;
        });
}

bool ReloadTrapFilter(const QString& path, TTrapRec& record, QString* error)
{
    TTrapRec fresh;
    if (!LoadTrapFilter(path, fresh, error)) return false;
    record.Reserved = fresh.Reserved;
    record.Filter = fresh.Filter;
    return true;
}

namespace {

namespace tag = codec::ber::tag;
constexpr std::uint8_t kUInteger32 = 0x47;

bool onList(const QString& list, const QString& value)
{
    return list.contains(kCrLf + value + kCrLf);
}

// Mode 0 passes, 1 needs the value on the list, 2 needs it absent.
bool listTest(quint8 mode, const QString& list, const QString& value)
{
    if (mode == 1) return onList(list, value);
    if (mode == 2) return !onList(list, value);
    return true;
}

enum class Kind { Text, Signed, Unsigned, Counter32, Counter64 };

Kind kindOf(int type)
{
    switch (type) {
    case tag::Integer: return Kind::Signed;
    case tag::Gauge32:
    case tag::TimeTicks:
    case kUInteger32: return Kind::Unsigned;
    case tag::Counter32: return Kind::Counter32;
    case tag::Counter64: return Kind::Counter64;
    default: return Kind::Text;
    }
}

// A value text of its kind as a number (exact in long double's 64-bit mantissa).
std::optional<long double> number(Kind kind, const QString& text)
{
    const QByteArray s = text.toLatin1();
    const char* b = s.constData();
    const char* e = b + s.size();
    if (kind == Kind::Signed) {
        qint64 v = 0;
        const auto [end, ec] = std::from_chars(b, e, v);
        if (s.isEmpty() || ec != std::errc() || end != e) return std::nullopt;
        return static_cast<long double>(v);
    }
    quint64 v = 0;
    const auto [end, ec] = std::from_chars(b, e, v);
    if (s.isEmpty() || ec != std::errc() || end != e) return std::nullopt;
    if (kind == Kind::Counter32 && v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<long double>(v);
}

enum class Eval { False, True, Error };

Eval evaluate(const TTrapFilter& f, Kind kind, const QString& current, quint32 seconds)
{
    const int cond = f.Condition;
    if (cond < 0 || cond > 14) return Eval::Error;
    auto yes = [](bool b) { return b ? Eval::True : Eval::False; };
    if (kind == Kind::Text || cond == 4 || cond == 5) {
        switch (cond) {
        case 0: return yes(QString::compare(current, f.Value, Qt::CaseSensitive) < 0);
        case 1: return yes(QString::compare(current, f.Value, Qt::CaseSensitive) > 0);
        case 2: return yes(current == f.Value);
        case 3: return yes(current != f.Value);
        case 4: return yes(current.contains(f.Value, Qt::CaseSensitive));
        case 5: return yes(!current.contains(f.Value, Qt::CaseSensitive));
        default: return Eval::True;
        }
    }
    bool ok = false;
    const double t = f.Value.trimmed().toDouble(&ok);
    const auto c = number(kind, current);
    if (!ok || !std::isfinite(t) || !c) return Eval::Error;
    const long double T = t;
    switch (cond) {
    case 0: return yes(*c < T);
    case 1: return yes(*c > T);
    case 2: return yes(*c == std::roundl(T));
    case 3: return yes(*c != std::roundl(T));
    default: break;
    }
    if (seconds == 0) return Eval::False;
    const auto p = number(kind, f.PrevValue);
    if (!p) return Eval::False;
    const long double d = *c - *p; // signed, for counters too
    long double value = 0;
    switch (cond) {
    case 6: value = d; break;
    case 7: value = -d; break;
    case 8: value = std::fabs(d); break;
    case 9:
    case 10:
    case 11:
        if (*p == 0) return Eval::False;
        value = (cond == 9 ? d : cond == 10 ? -d : std::fabs(d)) * 100 / *p;
        break;
    default:
        value = (cond == 12 ? d : cond == 13 ? -d : std::fabs(d)) / seconds;
        break;
    }
    return yes(value >= T);
}

} // namespace

TrapMatch MatchTrap(const codec::trap::TrapPdu& trap, const QString& agent, TTrapFilter& f)
{
    TrapMatch m;
    if (!listTest(f.DeviceMode, f.DeviceList, agent)) return m;
    if (!listTest(f.SpecificMode, f.SpecificList, QString::number(trap.specific))) return m;
    if (!listTest(f.EnterpriseMode, f.EnterpriseList, QString::fromStdString(trap.enterprise))) return m;
    if (f.GenericMode == 1 && (trap.generic < 0 || trap.generic > 6 || !(f.GenericSet & (1u << trap.generic))))
        return m;
    if (!f.OidCheck) {
        m.passed = true;
        return m;
    }
    const std::string oid = f.Oid.toStdString();
    int index = -1;
    for (std::size_t i = 0; i < trap.bindings.size(); ++i)
        if (trap.bindings[i].oid == oid) {
            index = int(i);
            break;
        }
    if (index < 0) return m;
    m.binding = index;
    const codec::trap::MibRec& b = trap.bindings[std::size_t(index)];
    const quint32 prevTime = quint32(f.PrevTime);
    const quint32 seconds = prevTime < trap.timeStamp ? (trap.timeStamp - prevTime) / 100 : 0;
    const QString current = QString::fromStdString(b.value);
    const Eval e = evaluate(f, kindOf(b.type), current, seconds);
    if (e == Eval::Error) return m;
    f.PrevValue = current;
    f.PrevTime = qint32(trap.timeStamp);
    f.PrevType = b.type;
    m.passed = e == Eval::True;
    return m;
}

TTrapCopy MakeTrapCopy(const codec::trap::TrapPdu& trap, const QString& agent, const TTrapFilter& filter,
                       const TrapMatch& match)
{
    TTrapCopy c;
    c.AgentAddress = agent;
    c.Generic = trap.generic;
    c.Specific = trap.specific;
    c.Enterprise = QString::fromStdString(trap.enterprise);
    c.TimeStamp = trap.timeStamp;
    int index = match.passed && filter.OidCheck ? match.binding : -1;
    if (index < 0 && !trap.bindings.empty()) index = 0;
    if (index >= 0) {
        const codec::trap::MibRec& b = trap.bindings[std::size_t(index)];
        c.Oid = QString::fromStdString(b.oid);
        c.Value = QString::fromStdString(b.value);
        c.Type = b.type;
    }
    return c;
}
