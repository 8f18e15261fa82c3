// Fuzz target: route netlink dump buffers (links, IPv4 addresses and routes).
// The first byte is the sequence number the dump was requested with.
#include "codec/rtnetlink.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::span<const std::uint8_t> in(data + 1, size - 1);
    codec::rtnl::Dump dump;
    bool done = false;
    std::string error;
    int code = 0;
    const bool ok = codec::rtnl::ParseDumpBuffer(in, data[0], dump, &done, &error, &code);
    if (!ok && error.empty()) std::abort();
    if (ok && (!error.empty() || code != 0)) std::abort();
    // Each entry comes from a message header and its fixed header at least.
    const std::size_t least = dump.links.size() * (16 + 16) + dump.addresses.size() * (16 + 8)
                            + dump.routes.size() * (16 + 12);
    if (least > in.size()) std::abort();
    for (const auto& l : dump.links) {
        if (std::find(l.name.begin(), l.name.end(), '\0') != l.name.end()) std::abort();
        if (l.address.size() > in.size()) std::abort();
    }
    return 0;
}
