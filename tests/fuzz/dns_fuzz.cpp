// Fuzz target: a DNS reply as the lookup tool reads it. The input is decoded as
// it stands, then again as the body of a reply built around it: a valid header
// and the question of a fixed query, then records whose framing (owner pointer,
// type, class, TTL, RDLENGTH) is made from the input's bytes, so that the record
// data readers are reached without the fuzzer first finding a valid frame.
#include "codec/dns.h"
#include "codec/dnstext.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

namespace {

namespace dns = codec::dns;

const codec::Bytes& fixedQuery()
{
    static const auto query = dns::buildQuery(0x11df, "www.nvlab.test", dns::type::A, true);
    return *query.value;
}

void readAll(std::span<const std::uint8_t> msg)
{
    const dns::Message m = dns::decode(msg);
    for (const dns::Record& r : m.records) {
        // decode() promises the record data lies inside the message.
        const auto rdata = dns::rdataBytes(msg, r);
        if (rdata.size() != r.rdlength) __builtin_trap();
        (void)dns::readStrings(rdata);
        (void)dns::readSoa(msg, r);
        (void)dns::readMx(msg, r);
        (void)dns::readNameData(msg, r);
        (void)dns::readMinfo(msg, r);
        (void)dns::rdataText(msg, r);
        if (rdata.size() == 4) (void)dns::ipv4Text(rdata.first<4>());
        if (rdata.size() == 16) (void)dns::ipv6Text(rdata.first<16>());
    }
    (void)dns::matchesQuery(msg, fixedQuery());
}

// The reply the input's bytes describe: byte 0 the flags, byte 1 the record
// count, byte 2 the question type; then per record a type selector, the owner
// (a pointer to the question name, or the root), RDLENGTH and that many bytes.
std::vector<std::uint8_t> structured(std::span<const std::uint8_t> in)
{
    static constexpr std::uint16_t kTypes[] = {
        dns::type::A,     dns::type::NS,     dns::type::CNAME,  dns::type::SOA,   dns::type::PTR,    dns::type::HINFO,
        dns::type::MINFO, dns::type::MX,     dns::type::TXT,    dns::type::AAAA,  dns::type::WKS,    dns::type::MB,
        dns::type::SPF,   dns::type::MR,     dns::type::MG,     dns::type::NUL,   dns::type::SRV,    dns::type::NAPTR,
        dns::type::CAA,   dns::type::DS,     dns::type::DNSKEY, dns::type::RRSIG, dns::type::NSEC,   dns::type::TLSA,
        dns::type::SSHFP, dns::type::SVCB,   dns::type::HTTPS,  dns::type::CDS,   dns::type::SMIMEA, 39,
        65534,            dns::type::CDNSKEY};
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < in.size() ? in[at++] : 0; };
    const std::uint8_t flags = next(), count = next() % 8, qsel = next();
    const codec::Bytes& query = fixedQuery();
    std::vector<std::uint8_t> msg(query.begin(), query.end() - 4);
    msg[2] = std::uint8_t(0x80 | (flags & 0x7f)); // a response
    msg[3] = std::uint8_t(flags & 0x8f);
    msg[7] = count;                                // ANCOUNT
    const std::uint16_t qtype = kTypes[qsel % std::size(kTypes)];
    msg.insert(msg.end(), {std::uint8_t(qtype >> 8), std::uint8_t(qtype), 0, 1});
    for (int i = 0; i < count && at < in.size(); ++i) {
        const std::uint8_t sel = next();
        const std::uint16_t rtype = kTypes[sel % 32];
        if (sel & 0x80) msg.push_back(0);
        else msg.insert(msg.end(), {0xc0, 0x0c});
        msg.insert(msg.end(), {std::uint8_t(rtype >> 8), std::uint8_t(rtype), 0, 1, 0, 0, 0x0e, 0x10});
        const std::uint8_t claimed = next();
        const std::size_t len = std::min<std::size_t>(claimed, in.size() - at);
        msg.insert(msg.end(), {std::uint8_t(len >> 8), std::uint8_t(len)});
        msg.insert(msg.end(), in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + len));
        at += len;
    }
    return msg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> in(data, size);
    readAll(in);
    const std::vector<std::uint8_t> built = structured(in);
    readAll(built);
    return 0;
}
