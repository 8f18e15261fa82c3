#include "clients/dnsreply.h"

#include "codec/dns.h"
#include "codec/dnstext.h"

#include <span>

namespace dns = codec::dns;

namespace {

QString text(const std::string& s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// A character-string as dig shows it: a byte outside printable ASCII as \DDD,
// a backslash (and in quotes a double quote) after a backslash.
QString escaped(const std::string& s, bool inQuotes)
{
    QString out;
    for (const char c : s) {
        const auto u = std::uint8_t(c);
        if (u < 0x20 || u >= 0x7f)
            out += QStringLiteral("\\%1").arg(u, 3, 10, QLatin1Char('0'));
        else if (c == '\\' || (inQuotes && c == '"'))
            out += QStringLiteral("\\") + QLatin1Char(c);
        else
            out += QLatin1Char(c);
    }
    return out;
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString opcodeName(unsigned op)
{
    switch (op) {
    case 0: return QStringLiteral("Standard Query");
    case 1: return QStringLiteral("Inverse Query");
    case 2: return QStringLiteral("Server Status Request");
    default: return QStringLiteral("<unknown> (%1)").arg(op);
    }
}

QString rcodeName(unsigned rc)
{
    static const char* const names[] = {"No Error", "Format Error", "Server Failure", "Name Error",
                                        "Not Implemented", "Refused"};
    if (rc < 6) return QString::fromLatin1(names[rc]);
    return QStringLiteral("<unknown> (%1)").arg(rc);
}

QString className(unsigned c)
{
    static const char* const names[] = {"<invalid>", "IN (Internet)", "CS (CSNET class)", "CH (CHAOS class)",
                                        "HS (Hesiod)"};
    if (c < 5) return QString::fromLatin1(names[c]);
    return QStringLiteral("<unknown> (%1)").arg(c);
}

QString ttlText(qint64 value)
{
    return QString::number(value) + QStringLiteral(" (") + DurationText(value) + QLatin1Char(')');
}

std::span<const std::uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

std::span<const std::uint8_t> rdata(std::span<const std::uint8_t> msg, const dns::Record& r)
{
    return dns::rdataBytes(msg, r);
}

// The data lines of one record (shown at every level of detail); an error text
// when the record data cannot be read.
QString dataLines(std::span<const std::uint8_t> msg, const dns::Record& r, const QString& qname, DnsReplyMode mode,
                  QStringList& out)
{
    const QString D = QStringLiteral("  DATA        : ");
    const auto data = rdata(msg, r);
    switch (r.rtype) {
    case dns::type::A:
        if (data.size() != 4) return QStringLiteral("an A record holds %1 octets, not 4").arg(data.size());
        out << D + QStringLiteral("RR lists an IPv4 of [") + text(dns::ipv4Text(data.first<4>())) + QLatin1Char(']');
        return {};
    case dns::type::AAAA:
        if (data.size() != 16) return QStringLiteral("an AAAA record holds %1 octets, not 16").arg(data.size());
        out << D + QStringLiteral("RR lists an IPv6 of [") + text(dns::ipv6Text(data.first<16>())) + QLatin1Char(']');
        return {};
    case dns::type::NS:
    case dns::type::MD:
    case dns::type::MF:
    case dns::type::CNAME:
    case dns::type::MB:
    case dns::type::MG:
    case dns::type::MR:
    case dns::type::PTR: {
        auto n = dns::readNameData(msg, r);
        if (!n) return text(n.error);
        if (r.rtype == dns::type::NS)
            out << D + text(*n.value) + QStringLiteral(" has NS authority over ") + qname;
        else if (r.rtype == dns::type::PTR)
            out << D + qname + QStringLiteral(" is a pointer to ") + text(*n.value);
        else
            out << D + text(*n.value);
        return {};
    }
    case dns::type::SOA: {
        auto s = dns::readSoa(msg, r);
        if (!s) return text(s.error);
        out << QStringLiteral("  MNAME       : ") + text(s.value->mname) + QStringLiteral(" (primary name server)");
        out << QStringLiteral("  RNAME       : ") + text(s.value->rname)
                   + QStringLiteral(" (the mailbox of the person responsible for this zone)");
        if (mode != DnsReplyMode::Compact) {
            out << QStringLiteral("  SERIAL      : ") + QString::number(s.value->serial, 16).toUpper().rightJustified(4, QLatin1Char('0'));
            out << QStringLiteral("  REFRESH     : ") + ttlText(s.value->refresh);
            out << QStringLiteral("  RETRY       : ") + ttlText(s.value->retry);
            out << QStringLiteral("  EXPIRE      : ") + ttlText(s.value->expire);
            out << QStringLiteral("  MINIMUM     : ") + ttlText(s.value->minimum);
        }
        return {};
    }
    case dns::type::WKS:
        if (data.size() < 5) return QStringLiteral("a WKS record holds %1 octets, fewer than 5").arg(data.size());
        out << QStringLiteral("  Address     : ") + text(dns::ipv4Text(data.first<4>()));
        out << QStringLiteral("  Protocol    : ") + QString::number(*codec::ByteReader(data.subspan(4)).u8());
        return {};
    case dns::type::HINFO: {
        auto s = dns::readStrings(data);
        if (!s) return text(s.error);
        if (s.value->size() < 2) return QStringLiteral("an HINFO record holds fewer than two strings");
        out << QStringLiteral("  CPU         : ") + escaped((*s.value)[0], false);
        out << QStringLiteral("  OS          : ") + escaped((*s.value)[1], false);
        return {};
    }
    case dns::type::MINFO: {
        auto m = dns::readMinfo(msg, r);
        if (!m) return text(m.error);
        out << QStringLiteral("  RMAILBX     : ") + text(m.value->rmailbx);
        out << QStringLiteral("  EMAILBX     : ") + text(m.value->emailbx);
        return {};
    }
    case dns::type::MX: {
        auto mx = dns::readMx(msg, r);
        if (!mx) return text(mx.error);
        out << QStringLiteral("  DATA        : %1 (priority=%2) does mail for %3")
                   .arg(text(mx.value->exchange))
                   .arg(mx.value->preference)
                   .arg(qname);
        return {};
    }
    case dns::type::TXT:
    case dns::type::SPF: {
        auto s = dns::readStrings(data);
        if (!s) return text(s.error);
        const QString first = s.value->empty() ? QString() : escaped(s.value->front(), false);
        out << (r.rtype == dns::type::TXT ? QStringLiteral("  Text        : ") : QStringLiteral("  SPF         : ")) + first;
        return {};
    }
    default: {
        // Every other type as dig prints it; the generic form for a type not decoded.
        auto t = dns::rdataText(msg, r);
        if (!t) return text(t.error);
        out << D + text(*t.value);
        return {};
    }
    }
}

} // namespace

std::uint16_t DnsQueryTypeNumber(const QString& name)
{
    for (const DnsQueryType& t : kDnsQueryTypes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.number;
    return dns::typeNumber(name.toStdString()).value_or(0);
}

QString DnsQueryTypeName(std::uint16_t number)
{
    for (const DnsQueryType& t : kDnsQueryTypes)
        if (t.number == number) return QString::fromLatin1(t.name);
    return DnsTypeName(number);
}

QString DnsTypeName(std::uint16_t type)
{
    return QString::fromStdString(dns::typeMnemonic(type));
}

QString DurationText(qint64 seconds)
{
    const auto part = [](qint64 n, const char* word) {
        if (n == 0) return QString();
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(word) + (n >= 2 ? QStringLiteral("s ") : QStringLiteral(" "));
    };
    const qint64 days = seconds / 86400, hours = seconds % 86400 / 3600, mins = seconds % 3600 / 60, secs = seconds % 60;
    QString out = part(days, "day") + part(hours, "hour") + part(mins, "min");
    if (secs != 0) out += QString::number(secs) + QStringLiteral(" sec");
    return out.trimmed();
}

QStringList DnsReplyLines(const QByteArray& reply, DnsReplyMode mode)
{
    const auto msg = bytesOf(reply);
    const dns::Message m = dns::decode(msg);
    QStringList out;
    const auto errorLine = [&out](const QString& why) { out << QStringLiteral("  Error: ") + why; };
    if (reply.size() < int(dns::kHeaderSize)) {
        errorLine(text(m.error));
        return out;
    }
    const dns::Header& h = m.header;
    if (mode != DnsReplyMode::Compact) {
        out << QStringLiteral("DNS Reply:");
        out << QStringLiteral("  Packet ID           : ") + QString::number(h.id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        out << QStringLiteral("  Recursion Desired   : ") + yesNo(h.rd);
        out << QStringLiteral("  Message Truncated   : ") + yesNo(h.tc);
        out << QStringLiteral("  Authoritative Answer: ") + yesNo(h.aa);
        out << QStringLiteral("  Opcode              : ") + opcodeName(h.opcode);
        out << QStringLiteral("  Response            : ") + yesNo(h.qr);
        out << QStringLiteral("  Return Code         : ") + rcodeName(h.rcode);
        out << QStringLiteral("  Recursion Available : ") + yesNo(h.ra);
        out << QStringLiteral("  Query Count         : ") + QString::number(h.qdcount);
        out << QStringLiteral("  Answer Count        : ") + QString::number(h.ancount);
        out << QStringLiteral("  Authority Count     : ") + QString::number(h.nscount);
        out << QStringLiteral("  Additional Resource Count: ") + QString::number(h.arcount);
    }
    if (!m.hasQuestion && m.error.empty() && h.qdcount == 0 && h.rcode != 0) {
        errorLine(QStringLiteral("the server answered \"%1\" without a question section").arg(rcodeName(h.rcode)));
        return out;
    }
    if (!m.hasQuestion) {
        errorLine(m.error.empty() ? QStringLiteral("the reply holds no question") : text(m.error));
        return out;
    }
    const QString qname = text(m.question.name);
    out << QStringLiteral("Query results for ") + qname + QLatin1Char(':');
    if (h.ancount == 0) {
        out.last() += QStringLiteral("  No answer RRs for ") + qname;
        return out;
    }
    for (const dns::Record& r : m.records) {
        if (mode != DnsReplyMode::Compact) out << QString();
        if (mode == DnsReplyMode::Full) out << QStringLiteral("  NAME        : ") + text(r.name);
        if (mode != DnsReplyMode::Compact) out << QStringLiteral("  RR Type     : ") + DnsTypeName(r.rtype);
        if (mode == DnsReplyMode::Full) out << QStringLiteral("  RR Class    : ") + className(r.rclass);
        if (mode != DnsReplyMode::Compact) out << QStringLiteral("  TTL         : ") + ttlText(r.ttl);
        if (mode == DnsReplyMode::Full) out << QStringLiteral("  RDATA Octets: ") + QString::number(r.rdlength);
        const QString bad = dataLines(msg, r, qname, mode, out);
        if (!bad.isEmpty()) {
            errorLine(bad);
            return out;
        }
    }
    if (!m.error.empty()) errorLine(text(m.error));
    return out;
}

void FormatDnsReply(OutputPane& pane, const QByteArray& reply, DnsReplyMode mode)
{
    for (const QString& line : DnsReplyLines(reply, mode)) AppendLine(pane, line);
}

QString DnsReplyFault(const QByteArray& reply)
{
    const dns::Message m = dns::decode(bytesOf(reply));
    if (!m.error.empty()) return text(m.error);
    if (!m.hasQuestion && !(m.header.qdcount == 0 && m.header.rcode != 0)) return QStringLiteral("the reply holds no question");
    return {};
}

QStringList DnsAnswerValues(const QByteArray& reply)
{
    const auto msg = bytesOf(reply);
    const dns::Message m = dns::decode(msg);
    QStringList out;
    for (std::size_t i = 0; i < m.records.size() && i < m.header.ancount; ++i)
        if (auto t = dns::rdataText(msg, m.records[i])) out << text(*t.value);
    return out;
}
