#include "net/AddrList.h"

#include "platform/resolver.h"

#include <QVector>
#include <QtEndian>

#include <limits>

std::optional<std::uint32_t> ParseDottedIPv4(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() > 15) return std::nullopt;
    const auto a = platform::ParseIPv4Literal(t.toLatin1());
    if (!a) return std::nullopt;
    return qFromBigEndian(*a);
}

QString DottedIPv4(std::uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

std::optional<Ipv4Block> ParseIPv4Block(const QString& text)
{
    const QString t = text.trimmed();
    const int slash = t.indexOf(QLatin1Char('/'));
    if (slash < 0) return std::nullopt;
    const auto address = ParseDottedIPv4(t.left(slash));
    const QString bitsText = t.mid(slash + 1);
    bool ok = !bitsText.isEmpty() && bitsText.size() <= 2;
    for (QChar c : bitsText) ok = ok && c.isDigit();
    const int bits = ok ? bitsText.toInt() : -1;
    if (!address || bits < 0 || bits > 32) return std::nullopt;
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
    return Ipv4Block{*address & mask, (*address & mask) | ~mask};
}

namespace {

// A block in a start part stands for its first address, in an end part for its last.
QString expandStart(const QString& s)
{
    const auto block = ParseIPv4Block(s);
    return block ? DottedIPv4(block->first) : s;
}

QString expandEnd(const QString& s)
{
    const auto block = ParseIPv4Block(s);
    return block ? DottedIPv4(block->last) : s;
}

QString rawStart(const QString& line)
{
    int from = 0;
    for (;;) {
        const int k = line.indexOf(QLatin1Char('-'), from);
        if (k < 0) return line.trimmed();
        const QString candidate = line.left(k).trimmed();
        if (k == 0) return QString();
        if (line.at(k - 1) == QLatin1Char(' ') || line.at(k - 1) == QLatin1Char('\t') || ParseDottedIPv4(candidate))
            return candidate;
        from = k + 1;
    }
}

QString rawEnd(const QString& line)
{
    const int k = line.indexOf(QLatin1Char('-'));
    if (k < 0) return line.trimmed();
    return line.mid(k + 1, 200).trimmed();
}

bool isUnsetEnd(const QString& end)
{
    const QString t = end.trimmed();
    return t.isEmpty() || t == QLatin1String("0.0.0.0");
}

} // namespace

QString TAddrList::LineStart(const QString& line)
{
    return expandStart(rawStart(line));
}

QString TAddrList::LineEnd(const QString& line)
{
    // A line that is one block runs from its first to its last address.
    if (line.indexOf(QLatin1Char('-')) < 0) return expandEnd(line.trimmed());
    return expandEnd(rawEnd(line));
}

QString TAddrList::startOf(int index) const
{
    return index >= 0 && index < lines_.size() ? LineStart(lines_.at(index)) : QString();
}

QString TAddrList::endOf(int index) const
{
    return index >= 0 && index < lines_.size() ? LineEnd(lines_.at(index)) : QString();
}

QString TAddrList::SetRange(const QString& start, const QString& end)
{
    lines_.clear();
    // A block in the start field with no end of its own sweeps the whole block.
    if (ParseIPv4Block(start) && (isUnsetEnd(end) || end.trimmed() == start.trimmed()))
        lines_.append(start.trimmed());
    else
        lines_.append(start + QStringLiteral(" - ") + end);
    lineIndex_ = 0;
    current_ = startOf(0);
    return current_;
}

QString TAddrList::SetList(const QStringList& lines)
{
    lines_.clear();
    for (QString line : lines) {
        const int semicolon = line.indexOf(QLatin1Char(';'));
        if (semicolon >= 0) line.truncate(semicolon);
        line = line.trimmed();
        if (!line.isEmpty()) lines_.append(line);
    }
    lineIndex_ = 0;
    current_ = startOf(0);
    return current_;
}

QString TAddrList::Next()
{
    if (lineIndex_ < 0) {
        lineIndex_ = 0;
        current_ = startOf(0);
        return current_;
    }
    const QString end = endOf(lineIndex_);
    if (current_ != end) {
        const auto cur = ParseDottedIPv4(current_);
        const auto last = ParseDottedIPv4(end);
        if (cur && last && *cur != std::numeric_limits<std::uint32_t>::max()) {
            const std::uint32_t next = *cur + 1;
            if (next <= *last) {
                current_ = DottedIPv4(next);
                return current_;
            }
        }
    }
    ++lineIndex_;
    current_ = startOf(lineIndex_);
    return current_;
}

int TAddrList::Count() const
{
    // Counts exactly what Next yields, so the progress display reaches 100 %.
    qint64 total = 0;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString start = startOf(i);
        if (start.isEmpty()) continue;
        total += 1;
        const auto first = ParseDottedIPv4(start);
        const auto last = ParseDottedIPv4(endOf(i));
        if (first && last && *last > *first) total += qint64(*last) - qint64(*first);
    }
    return int(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

QString ScanListSection(int index)
{
    static const char* const sections[ScanListCount] = {
        "ScanList for NetBIOS", "NBScanner`s List", "HostsScanner List", "PortsScanner List",
        "PingScanner List", "List for Lookup", "UDPTester List", "SNMPScanner List", "Global ScanList"};
    return index >= 0 && index < ScanListCount ? QString::fromLatin1(sections[index]) : QString();
}
