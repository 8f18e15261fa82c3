#include "codec/netlink.h"

#include <algorithm>

namespace codec::netlink {

namespace {

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

constexpr std::size_t AttributeHeaderSize = 4; // len u16, type u16

} // namespace

Next NextMessage(ByteReader& in, Message* m)
{
    if (in.remaining() < HeaderSize) return Next::End;
    auto header = *in.sub(HeaderSize);
    const std::uint32_t len = *header.u32host();
    m->type = *header.u16host();
    header.skip(2); // flags
    m->seq = *header.u32host();
    if (len < HeaderSize) return Next::Malformed;
    const auto payload = in.sub(len - HeaderSize);
    if (!payload) return Next::Malformed;
    m->payload = *payload;
    in.skip(std::min(align4(len) - len, in.remaining()));
    return Next::Item;
}

Next NextAttribute(ByteReader& in, Attribute* a)
{
    if (in.atEnd()) return Next::End;
    if (in.remaining() < AttributeHeaderSize) return Next::Malformed;
    auto header = *in.sub(AttributeHeaderSize);
    const std::uint16_t len = *header.u16host();
    a->type = *header.u16host();
    if (len < AttributeHeaderSize) return Next::Malformed;
    const auto payload = in.sub(len - AttributeHeaderSize);
    if (!payload) return Next::Malformed;
    a->payload = *payload;
    in.skip(std::min(align4(len) - len, in.remaining()));
    return Next::Item;
}

} // namespace codec::netlink
