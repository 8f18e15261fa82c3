#include "codec/nbns.h"

#include <algorithm>

namespace codec::nbns {

namespace {

constexpr std::uint16_t kResponse = 0x8000;
constexpr std::uint16_t kOpcodeMask = 0x7800;
constexpr std::uint16_t kRcodeMask = 0x000f;
constexpr std::uint16_t kRecursionDesired = 0x0100;
constexpr std::uint16_t kBroadcast = 0x0010;

void Header(ByteWriter& w, std::uint16_t id, std::uint16_t flags)
{
    w.u16be(id);
    w.u16be(flags);
    w.u16be(1); // QDCOUNT
    w.u16be(0); // ANCOUNT
    w.u16be(0); // NSCOUNT
    w.u16be(0); // ARCOUNT
}

// Skips an encoded name: labels up to the empty one, or a compression pointer.
bool SkipName(ByteReader& r)
{
    for (int labels = 0; labels < 64; ++labels) {
        const auto len = r.u8();
        if (!len) return false;
        if (*len == 0) return true;
        if ((*len & 0xc0) == 0xc0) return r.skip(1);
        if ((*len & 0xc0) != 0) return false;
        if (!r.skip(*len)) return false;
    }
    return false;
}

struct Answer {
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::uint16_t type = 0;
    ByteReader rdata;         // exactly RDLENGTH bytes
    std::size_t rdlength = 0;
};

// Header and the first answer record; questions are skipped.
Decoded<Answer> FirstAnswer(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    Answer a;
    const auto id = r.u16be();
    const auto flags = r.u16be();
    const auto qd = r.u16be();
    const auto an = r.u16be();
    if (!id || !flags || !qd || !an || !r.skip(4)) return Decoded<Answer>::fail("NetBIOS reply shorter than its header");
    a.id = *id;
    a.flags = *flags;
    if (!(a.flags & kResponse)) return Decoded<Answer>::fail("NetBIOS packet is not a response");
    if (a.flags & kOpcodeMask) return Decoded<Answer>::fail("NetBIOS response to another operation");
    for (unsigned i = 0; i < *qd; ++i)
        if (!SkipName(r) || !r.skip(4)) return Decoded<Answer>::fail("NetBIOS reply with a broken question");
    if (*an == 0) {
        if (a.flags & kRcodeMask) return Decoded<Answer>::ok(std::move(a)); // negative response
        return Decoded<Answer>::fail("NetBIOS reply without an answer");
    }
    if (!SkipName(r)) return Decoded<Answer>::fail("NetBIOS answer with a broken name");
    const auto type = r.u16be();
    const auto cls = r.u16be();
    const auto ttl = r.u32be();
    const auto rdlength = r.u16be();
    if (!type || !cls || !ttl || !rdlength) return Decoded<Answer>::fail("NetBIOS answer shorter than its record header");
    a.type = *type;
    a.rdlength = *rdlength;
    const auto rdata = r.sub(*rdlength);
    if (!rdata)
        return Decoded<Answer>::fail("malformed answer: cut short (" + std::to_string(r.remaining()) + " of "
                                     + std::to_string(*rdlength) + " data bytes)");
    a.rdata = *rdata;
    return Decoded<Answer>::ok(std::move(a));
}

std::uint16_t Get16(ByteReader& r, NodeStatistics& s, std::size_t start)
{
    const auto v = r.u16be();
    if (v) s.bytesPresent = r.pos() - start;
    return v.value_or(0);
}

std::uint32_t Get32(ByteReader& r, NodeStatistics& s, std::size_t start)
{
    const auto v = r.u32be();
    if (v) s.bytesPresent = r.pos() - start;
    return v.value_or(0);
}

void PutLe16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void PutLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

} // namespace

std::array<std::uint8_t, 16> NameField(std::string_view name, std::uint8_t suffix, std::uint8_t pad)
{
    std::array<std::uint8_t, 16> f;
    f.fill(pad);
    for (std::size_t i = 0; i < name.size() && i < 15; ++i) f[i] = std::uint8_t(name[i]);
    f[15] = suffix;
    return f;
}

Bytes EncodeName(std::span<const std::uint8_t, 16> field)
{
    ByteWriter w;
    w.u8(32);
    for (std::uint8_t c : field) {
        w.u8(std::uint8_t('A' + (c >> 4)));
        w.u8(std::uint8_t('A' + (c & 0x0f)));
    }
    w.u8(0);
    return w.take();
}

Bytes BuildNodeStatusRequest(std::uint16_t id)
{
    ByteWriter w;
    Header(w, id, 0);
    w.bytes(EncodeName(NameField("*", 0, 0)));
    w.u16be(kTypeNbstat);
    w.u16be(kClassIn);
    return w.take();
}

Bytes BuildNameQuery(std::uint16_t id, std::string_view name, std::uint8_t suffix, bool broadcast)
{
    ByteWriter w;
    Header(w, id, std::uint16_t(kRecursionDesired | (broadcast ? kBroadcast : 0)));
    w.bytes(EncodeName(NameField(name, suffix)));
    w.u16be(kTypeNb);
    w.u16be(kClassIn);
    return w.take();
}

bool PeekId(std::span<const std::uint8_t> data, std::uint16_t* id)
{
    ByteReader r(data);
    const auto v = r.u16be();
    if (!v) return false;
    *id = *v;
    return true;
}

bool PeekResponse(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    r.skip(2);
    const auto flags = r.u8();
    return flags && (*flags & 0x80);
}

Decoded<NodeStatus> DecodeNodeStatus(std::span<const std::uint8_t> data)
{
    auto a = FirstAnswer(data);
    if (!a) return Decoded<NodeStatus>::fail(a.error);
    if (a.value->flags & kRcodeMask) return Decoded<NodeStatus>::fail("NetBIOS node status refused");
    if (a.value->type != kTypeNbstat) return Decoded<NodeStatus>::fail("NetBIOS answer is not a node status");
    ByteReader& r = a.value->rdata;
    NodeStatus st;
    st.id = a.value->id;
    const auto count = r.u8();
    if (!count) return Decoded<NodeStatus>::fail("NetBIOS node status without a name count");
    // Names that are not all there would be read from the statistics that follow.
    if (r.remaining() < std::size_t(*count) * 18)
        return Decoded<NodeStatus>::fail("malformed answer: " + std::to_string(*count) + " names claimed, "
                                         + std::to_string(r.remaining() / 18) + " present");
    // What follows the names is the 46-byte statistics block, or part of it.
    if (r.remaining() - std::size_t(*count) * 18 > 46)
        return Decoded<NodeStatus>::fail("malformed answer: " + std::to_string(*count) + " names claimed, "
                                         + std::to_string((r.remaining() - 46) / 18) + " or more present");
    st.declaredCount = *count;
    const std::size_t held = *count;
    st.names.reserve(held);
    for (std::size_t i = 0; i < held; ++i) {
        NodeName n;
        const auto raw = r.take(16);
        const auto flags = r.u16be();
        std::copy(raw->begin(), raw->end(), n.raw.begin());
        n.flags = *flags;
        st.names.push_back(n);
    }
    NodeStatistics& s = st.stats;
    const std::size_t start = r.pos();
    if (const auto mac = r.take(6)) {
        std::copy(mac->begin(), mac->end(), s.unitId.begin());
        s.bytesPresent = 6;
    }
    s.jumpers = r.u8().value_or(0);
    if (!r.failed()) s.bytesPresent = r.pos() - start;
    s.testResult = r.u8().value_or(0);
    if (!r.failed()) s.bytesPresent = r.pos() - start;
    s.version = Get16(r, s, start);
    s.period = Get16(r, s, start);
    s.crcs = Get16(r, s, start);
    s.alignmentErrors = Get16(r, s, start);
    s.collisions = Get16(r, s, start);
    s.sendAborts = Get16(r, s, start);
    s.goodSends = Get32(r, s, start);
    s.goodReceives = Get32(r, s, start);
    s.retransmits = Get16(r, s, start);
    s.noResources = Get16(r, s, start);
    s.freeCommandBlocks = Get16(r, s, start);
    s.totalCommandBlocks = Get16(r, s, start);
    s.maxCommandBlocks = Get16(r, s, start);
    s.pendingSessions = Get16(r, s, start);
    s.maxPendingSessions = Get16(r, s, start);
    s.maxSessions = Get16(r, s, start);
    s.sessionPacketSize = Get16(r, s, start);
    return Decoded<NodeStatus>::ok(std::move(st));
}

Decoded<NameQueryAnswer> DecodeNameQueryAnswer(std::span<const std::uint8_t> data)
{
    auto a = FirstAnswer(data);
    if (!a) return Decoded<NameQueryAnswer>::fail(a.error);
    NameQueryAnswer q;
    q.id = a.value->id;
    q.rcode = std::uint8_t(a.value->flags & kRcodeMask);
    if (q.rcode != 0) return Decoded<NameQueryAnswer>::ok(std::move(q));
    if (a.value->type != kTypeNb) return Decoded<NameQueryAnswer>::fail("NetBIOS answer is not a name record");
    ByteReader& r = a.value->rdata;
    while (!r.atEnd()) {
        const auto flags = r.u16be();
        const auto address = r.u32be();
        if (!address) {
            if (q.addresses.empty()) break;
            return Decoded<NameQueryAnswer>::fail("malformed answer: " + std::to_string(r.size() % 6)
                                                  + " bytes after the last address entry");
        }
        q.nbFlags.push_back(*flags);
        q.addresses.push_back(*address);
    }
    if (q.addresses.empty()) return Decoded<NameQueryAnswer>::fail("NetBIOS name answer without an address");
    return Decoded<NameQueryAnswer>::ok(std::move(q));
}

std::string DisplayName(std::span<const std::uint8_t, 16> field)
{
    std::size_t end = 15;
    while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == 0)) --end;
    std::string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        const std::uint8_t c = field[i];
        out.push_back(c < 0x20 || (c >= 0x7f && c <= 0x9f) ? '.' : char(c));
    }
    return out;
}

std::uint8_t AdapterNameFlags(std::uint16_t nameFlags)
{
    const bool drg = nameFlags & 0x1000, cnf = nameFlags & 0x0800, act = nameFlags & 0x0400;
    std::uint8_t state = 0;
    if (cnf) state = drg ? 7 : 6;
    else if (drg) state = 5;
    else if (act) state = 4;
    return std::uint8_t(((nameFlags & 0x8000) ? 0x80 : 0) | state);
}

AdapterStatus AdapterStatus::fromNodeStatus(const NodeStatus& status)
{
    AdapterStatus a;
    const NodeStatistics& s = status.stats;
    a.adapterAddress = s.unitId;
    a.revMajor = std::uint8_t(s.version >> 8);
    a.revMinor = std::uint8_t(s.version);
    a.duration = s.period;
    a.frmrRecv = s.crcs;
    a.frmrXmit = s.alignmentErrors;
    a.iframeRecvErr = s.collisions;
    a.xmitAborts = s.sendAborts;
    a.xmitSuccess = s.goodSends;
    a.recvSuccess = s.goodReceives;
    a.iframeXmitErr = s.retransmits;
    a.recvBuffUnavail = s.noResources;
    a.freeNcbs = s.freeCommandBlocks;
    a.maxCfgNcbs = s.totalCommandBlocks;
    a.maxNcbs = s.maxCommandBlocks;
    a.pendingSess = s.pendingSessions;
    a.maxCfgSess = s.maxPendingSessions;
    a.maxSess = s.maxSessions;
    a.maxSessPktSize = s.sessionPacketSize;
    const std::size_t n = std::min(status.names.size(), kMaxNames);
    a.truncated = status.names.size() > kMaxNames;
    for (std::size_t i = 0; i < n; ++i) {
        Entry e;
        e.name = status.names[i].raw;
        e.number = status.names[i].suffix();
        e.flags = AdapterNameFlags(status.names[i].flags);
        a.names.push_back(e);
    }
    a.nameCount = std::uint16_t(n);
    return a;
}

Bytes AdapterStatus::toBuffer() const
{
    Bytes b(kStatusBufferSize, 0);
    std::copy(adapterAddress.begin(), adapterAddress.end(), b.begin());
    b[6] = revMajor;
    b[8] = adapterType;
    b[9] = revMinor;
    PutLe16(b, 10, duration);
    PutLe16(b, 12, frmrRecv);
    PutLe16(b, 14, frmrXmit);
    PutLe16(b, 16, iframeRecvErr);
    PutLe16(b, 18, xmitAborts);
    PutLe32(b, 20, xmitSuccess);
    PutLe32(b, 24, recvSuccess);
    PutLe16(b, 28, iframeXmitErr);
    PutLe16(b, 30, recvBuffUnavail);
    PutLe16(b, 32, t1Timeouts);
    PutLe16(b, 34, tiTimeouts);
    PutLe32(b, 36, reserved1);
    PutLe16(b, 40, freeNcbs);
    PutLe16(b, 42, maxCfgNcbs);
    PutLe16(b, 44, maxNcbs);
    PutLe16(b, 46, xmitBufUnavail);
    PutLe16(b, 48, maxDgramSize);
    PutLe16(b, 50, pendingSess);
    PutLe16(b, 52, maxCfgSess);
    PutLe16(b, 54, maxSess);
    PutLe16(b, 56, maxSessPktSize);
    const std::size_t n = std::min(names.size(), kMaxNames);
    PutLe16(b, 58, std::uint16_t(n));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = kAdapterStatusSize + i * kNameEntrySize;
        std::copy(names[i].name.begin(), names[i].name.end(), b.begin() + at);
        b[at + 16] = names[i].number;
        b[at + 17] = names[i].flags;
    }
    return b;
}

Decoded<AdapterStatus> AdapterStatus::fromBuffer(std::span<const std::uint8_t> b)
{
    ByteReader r(b);
    auto head = r.sub(kAdapterStatusSize);
    if (!head) return Decoded<AdapterStatus>::fail("adapter status shorter than 60 bytes");
    AdapterStatus a;
    const auto mac = head->take(6);
    std::copy(mac->begin(), mac->end(), a.adapterAddress.begin());
    a.revMajor = *head->u8();
    head->skip(1);
    a.adapterType = *head->u8();
    a.revMinor = *head->u8();
    // The block is 60 bytes: every read below is inside it.
    for (std::uint16_t* v : {&a.duration, &a.frmrRecv, &a.frmrXmit, &a.iframeRecvErr, &a.xmitAborts})
        *v = *head->u16le();
    a.xmitSuccess = *head->u32le();
    a.recvSuccess = *head->u32le();
    for (std::uint16_t* v : {&a.iframeXmitErr, &a.recvBuffUnavail, &a.t1Timeouts, &a.tiTimeouts})
        *v = *head->u16le();
    a.reserved1 = *head->u32le();
    for (std::uint16_t* v : {&a.freeNcbs, &a.maxCfgNcbs, &a.maxNcbs, &a.xmitBufUnavail, &a.maxDgramSize, &a.pendingSess,
                             &a.maxCfgSess, &a.maxSess, &a.maxSessPktSize, &a.nameCount})
        *v = *head->u16le();
    // Entries: the count, bounded by the buffer and the 16 it can hold.
    while (a.names.size() < std::min(std::size_t(a.nameCount), kMaxNames)) {
        auto entry = r.sub(kNameEntrySize);
        if (!entry) break;
        Entry e;
        const auto name = entry->take(16);
        std::copy(name->begin(), name->end(), e.name.begin());
        e.number = *entry->u8();
        e.flags = *entry->u8();
        a.names.push_back(e);
    }
    a.nameCount = std::uint16_t(a.names.size());
    return Decoded<AdapterStatus>::ok(std::move(a));
}

} // namespace codec::nbns
