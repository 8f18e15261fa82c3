#pragma once
// DNS messages (RFC 1035): building one-question queries and decoding replies.
// Names are read with compression pointers that may only point backwards, with
// a cap on jumps; labels over 63 octets and names over 255 octets are errors.

#include "codec/bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec::dns {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kMaxLabel = 63;    // octets of one label
constexpr std::size_t kMaxName = 255;    // octets of a whole name on the wire
constexpr int kMaxJumps = 127;           // compression pointers followed per name
constexpr std::uint16_t kClassIN = 1;

namespace type {
constexpr std::uint16_t A = 1, NS = 2, MD = 3, MF = 4, CNAME = 5, SOA = 6, MB = 7, MG = 8, MR = 9, NUL = 10,
                        WKS = 11, PTR = 12, HINFO = 13, MINFO = 14, MX = 15, TXT = 16, AAAA = 28, SPF = 99,
                        ANY = 255;
}

struct Header {
    std::uint16_t id = 0;      // query identifier
    bool qr = false;           // flags byte 1 bit 7: a response
    std::uint8_t opcode = 0;   // flags byte 1 bits 6-3
    bool aa = false;           // bit 2: authoritative answer
    bool tc = false;           // bit 1: truncated
    bool rd = false;           // bit 0: recursion desired
    bool ra = false;           // flags byte 2 bit 7: recursion available
    std::uint8_t rcode = 0;    // flags byte 2 bits 3-0
    std::uint16_t qdcount = 0; // questions
    std::uint16_t ancount = 0; // answer records
    std::uint16_t nscount = 0; // authority records
    std::uint16_t arcount = 0; // additional records
};

struct Question {
    std::string name;          // labels joined by "." (no trailing dot; empty for the root)
    std::uint16_t qtype = 0;
    std::uint16_t qclass = 0;
};

struct Record {
    std::string name;          // owner
    std::uint16_t rtype = 0;
    std::uint16_t rclass = 0;
    std::uint32_t ttl = 0;     // 32 bits unsigned (RFC 1035 3.2.1)
    std::uint16_t rdlength = 0;
    std::size_t rdataOffset = 0; // where RDATA starts in the message (names in it may point anywhere before)
};

// A reply as far as it could be read: the header, the first question, the
// records read before the first fault, and that fault's text (empty when the
// whole message was read).
struct Message {
    Header header;
    bool hasQuestion = false;
    Question question;
    std::vector<Record> records; // answer, authority, additional, in order
    std::string error;
};

// The query name on the wire. One trailing dot is dropped ("." alone is the
// root); an empty label, a label over 63 octets or a name over 255 octets is an
// error with a line that says which.
Decoded<Bytes> encodeName(std::string_view name);

// Header (id, RD as asked, one question), QNAME, QTYPE, QCLASS IN.
Decoded<Bytes> buildQuery(std::uint16_t id, std::string_view name, std::uint16_t qtype, bool recursion);

Header decodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
// Nothing when the message is shorter than a header.
Decoded<Header> readHeader(std::span<const std::uint8_t> message);

// Reads the name at *pos of message and moves *pos past it (past the first
// pointer when there is one). Label characters outside printable ASCII, "." and
// "\" are written as "\DDD" or "\." / "\\".
Decoded<std::string> readName(std::span<const std::uint8_t> message, std::size_t* pos);
// The same from a reader over part of `message` (its base() the offset there):
// the labels are bounded by the reader, pointers lead anywhere in `message`
// before them. `within` names the reader's bounds in errors.
Decoded<std::string> readName(std::span<const std::uint8_t> message, ByteReader& in,
                              std::string_view within = "the reply");

// Header, question and records. Never reads outside `message`.
Message decode(std::span<const std::uint8_t> message);

// The ID of a message, when it holds two bytes.
std::optional<std::uint16_t> peekId(std::span<const std::uint8_t> message);
// The TC bit: the reply was cut to fit a datagram (false for a message shorter than three bytes).
bool truncated(std::span<const std::uint8_t> message);
// A message over TCP (RFC 1035 4.2.2): a two-byte length, then the message. The
// message once `stream` holds all of it; until then *want is the number of bytes
// the stream must hold (2 while the length is not known).
std::optional<std::span<const std::uint8_t>> tcpMessage(std::span<const std::uint8_t> stream, std::size_t* want);

// The answer the query asked for: a response with the same id and the same
// question (name case-insensitively, type and class). Anything else is not ours.
bool matchesQuery(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> query);

// The character-strings of RDATA (TXT, SPF, HINFO): length-prefixed pieces;
// error when one reaches past the data.
Decoded<std::vector<std::string>> readStrings(std::span<const std::uint8_t> rdata);

// Record data of the types that hold names or numbers, read from the whole
// message at the record's offset (names may be compressed). The fields must
// fill RDATA: bytes left after them are an error.
struct SoaData {
    std::string mname, rname;
    std::uint32_t serial = 0, refresh = 0, retry = 0, expire = 0, minimum = 0;
};
Decoded<SoaData> readSoa(std::span<const std::uint8_t> message, const Record& r);
struct MxData {
    std::uint16_t preference = 0;
    std::string exchange;
};
Decoded<MxData> readMx(std::span<const std::uint8_t> message, const Record& r);
// One domain name that fills RDATA (NS, CNAME, PTR, MD, MF, MB, MG, MR).
Decoded<std::string> readNameData(std::span<const std::uint8_t> message, const Record& r);
// The two names of MINFO.
struct MinfoData {
    std::string rmailbx, emailbx;
};
Decoded<MinfoData> readMinfo(std::span<const std::uint8_t> message, const Record& r);

// The record's RDATA, bounded by RDLENGTH; empty when it does not lie inside the message.
std::span<const std::uint8_t> rdataBytes(std::span<const std::uint8_t> message, const Record& r);

// An A record's data (or WKS's address) as dotted decimal.
std::string ipv4Text(std::span<const std::uint8_t, 4> data);

// The reverse names: "4.3.2.1.in-addr.arpa" style and the nibble form in ip6.arpa.
std::string reverseName4(const std::uint8_t (&addr)[4]);
std::string reverseName6(const std::uint8_t (&addr)[16]);
// Lower-case RFC 5952 text of an IPv6 address.
std::string ipv6Text(std::span<const std::uint8_t, 16> addr);

} // namespace codec::dns
