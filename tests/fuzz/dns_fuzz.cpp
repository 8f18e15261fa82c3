// Fuzz target: a DNS reply as the lookup tool reads it. The whole message is
// decoded, then every record's data is read the way the listing reads it, and
// the reply is matched against a fixed query.
#include "codec/dns.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace dns = codec::dns;
    const std::span<const std::uint8_t> msg(data, size);
    const dns::Message m = dns::decode(msg);
    for (const dns::Record& r : m.records) {
        // decode() promises the record data lies inside the message.
        if (r.rdataOffset > size || size - r.rdataOffset < r.rdlength) __builtin_trap();
        const auto rdata = msg.subspan(r.rdataOffset, r.rdlength);
        (void)dns::readStrings(rdata);
        (void)dns::readSoa(msg, r);
        (void)dns::readMx(msg, r);
        (void)dns::readNameData(msg, r);
        (void)dns::readNameData(msg, r, true);
        if (rdata.size() == 16) (void)dns::ipv6Text(rdata.first<16>());
    }
    static const auto query = dns::buildQuery(0x11df, "www.nvlab.test", dns::type::A, true);
    (void)dns::matchesQuery(msg, *query.value);
    return 0;
}
