#pragma once
// Netlink framing shared by the netlink decoders: messages (struct nlmsghdr and
// its payload) and attributes (struct rtattr / nlattr), each handed out as a
// reader of exactly the bytes its length gives. Host byte order.

#include "codec/bytes.h"

#include <cstdint>

namespace codec::netlink {

constexpr std::size_t HeaderSize = 16; // len u32, type u16, flags u16, seq u32, pid u32
constexpr std::uint16_t Error = 2;     // NLMSG_ERROR
constexpr std::uint16_t Done = 3;      // NLMSG_DONE

struct Message {
    std::uint16_t type = 0;
    std::uint32_t seq = 0;
    ByteReader payload;
};

enum class Next { Item, End, Malformed };

// The next message of a receive buffer. End when fewer bytes than a header remain;
// Malformed when the length is below a header or runs past the buffer. The
// padding to the next message is skipped (the last message's may lie past the end).
Next NextMessage(ByteReader& in, Message* m);

struct Attribute {
    std::uint16_t type = 0; // with its NLA_F_* flag bits
    ByteReader payload;
};

// The next attribute of a message's attribute area. End at the end of the area;
// Malformed when its length is below a header or runs past the area, or when
// bytes too few for a header are left over.
Next NextAttribute(ByteReader& in, Attribute* a);

} // namespace codec::netlink
