#include "codec/dnstext.h"

#include <algorithm>
#include <cctype>

namespace codec::dns {

namespace {

constexpr std::size_t kChunk = 56; // dig's +split default

struct TypeName {
    std::uint16_t number;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {1, "A"},          {2, "NS"},         {3, "MD"},       {4, "MF"},        {5, "CNAME"},     {6, "SOA"},
    {7, "MB"},         {8, "MG"},         {9, "MR"},       {10, "NULL"},     {11, "WKS"},      {12, "PTR"},
    {13, "HINFO"},     {14, "MINFO"},     {15, "MX"},      {16, "TXT"},      {17, "RP"},       {18, "AFSDB"},
    {19, "X25"},       {20, "ISDN"},      {21, "RT"},      {22, "NSAP"},     {23, "NSAP-PTR"}, {24, "SIG"},
    {25, "KEY"},       {26, "PX"},        {27, "GPOS"},    {28, "AAAA"},     {29, "LOC"},      {30, "NXT"},
    {31, "EID"},       {32, "NIMLOC"},    {33, "SRV"},     {34, "ATMA"},     {35, "NAPTR"},    {36, "KX"},
    {37, "CERT"},      {38, "A6"},        {39, "DNAME"},   {40, "SINK"},     {41, "OPT"},      {42, "APL"},
    {43, "DS"},        {44, "SSHFP"},     {45, "IPSECKEY"}, {46, "RRSIG"},   {47, "NSEC"},     {48, "DNSKEY"},
    {49, "DHCID"},     {50, "NSEC3"},     {51, "NSEC3PARAM"}, {52, "TLSA"},  {53, "SMIMEA"},   {55, "HIP"},
    {56, "NINFO"},     {57, "RKEY"},      {58, "TALINK"},  {59, "CDS"},      {60, "CDNSKEY"},  {61, "OPENPGPKEY"},
    {62, "CSYNC"},     {63, "ZONEMD"},    {64, "SVCB"},    {65, "HTTPS"},    {99, "SPF"},      {100, "UINFO"},
    {101, "UID"},      {102, "GID"},      {103, "UNSPEC"}, {104, "NID"},     {105, "L32"},     {106, "L64"},
    {107, "LP"},       {108, "EUI48"},    {109, "EUI64"},  {249, "TKEY"},    {250, "TSIG"},    {251, "IXFR"},
    {252, "AXFR"},     {253, "MAILB"},    {254, "MAILA"},  {255, "ANY"},     {256, "URI"},     {257, "CAA"},
    {258, "AVC"},      {259, "DOA"},      {260, "AMTRELAY"}, {32768, "TA"},  {32769, "DLV"},
};

const char* const kSvcKeys[] = {"mandatory", "alpn", "no-default-alpn", "port", "ipv4hint", "ech", "ipv6hint", "dohpath"};

std::string svcKeyName(std::uint16_t key)
{
    if (key < std::size(kSvcKeys)) return kSvcKeys[key];
    return "key" + std::to_string(key);
}

// Words of at most kChunk characters, joined by spaces.
std::string chunked(const std::string& s)
{
    std::string out;
    for (std::size_t at = 0; at < s.size(); at += kChunk) {
        if (at) out += ' ';
        out += s.substr(at, kChunk);
    }
    return out;
}

std::string hexText(std::span<const std::uint8_t> b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.size() * 2);
    for (const std::uint8_t c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string base64Text(std::span<const std::uint8_t> b)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        const std::uint32_t v = std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8 | b[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[v >> shift & 63];
    }
    if (i + 1 == b.size()) {
        const std::uint32_t v = std::uint32_t(b[i]) << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == b.size()) {
        const std::uint32_t v = std::uint32_t(b[i]) << 16 | std::uint32_t(b[i + 1]) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

// A character-string in double quotes: bytes outside printable ASCII as \DDD,
// a backslash and a double quote after a backslash (and, in a list value, a comma).
std::string quotedText(std::span<const std::uint8_t> s, bool escapeComma = false)
{
    std::string out = "\"";
    for (const std::uint8_t c : s) {
        if (c < 0x20 || c >= 0x7f) {
            char buf[5];
            buf[0] = '\\';
            buf[1] = char('0' + c / 100);
            buf[2] = char('0' + c / 10 % 10);
            buf[3] = char('0' + c % 10);
            buf[4] = 0;
            out += buf;
        } else {
            if (c == '\\' || c == '"' || (escapeComma && c == ',')) out += '\\';
            out += char(c);
        }
    }
    return out + "\"";
}

std::string dotted(const std::string& name)
{
    return name + ".";
}

// Seconds since 1970 (UTC) as YYYYMMDDHHMMSS.
std::string timeText(std::uint32_t t)
{
    std::int64_t days = t / 86400, rest = t % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const std::int64_t era = days / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    char buf[20];
    const auto put = [&buf](int at, std::int64_t v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10) buf[at + i] = char('0' + v % 10);
    };
    put(0, y, 4);
    put(4, m, 2);
    put(6, d, 2);
    put(8, rest / 3600, 2);
    put(10, rest / 60 % 60, 2);
    put(12, rest % 60, 2);
    return std::string(buf, 14);
}

using Text = Decoded<std::string>;

std::optional<ByteReader> rdataOf(std::span<const std::uint8_t> message, const Record& r)
{
    ByteReader whole(message);
    if (!whole.seek(r.rdataOffset)) return std::nullopt;
    return whole.sub(r.rdlength);
}

Text fieldsEnd(const ByteReader& rd, std::string text, const char* what)
{
    if (rd.failed()) return Text::fail(std::string("the ") + what + " record data is too short");
    if (!rd.atEnd())
        return Text::fail(std::to_string(rd.remaining()) + " bytes at the end of the record data belong to no field");
    return Text::ok(std::move(text));
}

Text srvText(std::span<const std::uint8_t> message, ByteReader& rd)
{
    const auto prio = rd.u16be(), weight = rd.u16be(), port = rd.u16be();
    if (!prio || !weight || !port) return Text::fail("the SRV record data is too short");
    auto target = readName(message, rd, "the record data");
    if (!target) return Text::fail(target.error);
    return fieldsEnd(rd, std::to_string(*prio) + " " + std::to_string(*weight) + " " + std::to_string(*port) + " "
                             + dotted(*target.value), "SRV");
}

Text naptrText(std::span<const std::uint8_t> message, ByteReader& rd)
{
    const auto order = rd.u16be(), pref = rd.u16be();
    if (!order || !pref) return Text::fail("the NAPTR record data is too short");
    std::string out = std::to_string(*order) + " " + std::to_string(*pref);
    for (int i = 0; i < 3; ++i) {
        const auto len = rd.u8();
        const auto s = len ? rd.take(*len) : std::nullopt;
        if (!s) return Text::fail("a character-string runs past the end of the record data");
        out += " " + quotedText(*s);
    }
    auto replacement = readName(message, rd, "the record data");
    if (!replacement) return Text::fail(replacement.error);
    return fieldsEnd(rd, out + " " + dotted(*replacement.value), "NAPTR");
}

Text caaText(ByteReader& rd)
{
    const auto flags = rd.u8(), tagLength = rd.u8();
    if (!flags || !tagLength || *tagLength == 0) return Text::fail("the CAA record data is too short");
    const auto tag = rd.take(*tagLength);
    if (!tag) return Text::fail("the CAA record data is too short");
    std::string tagText;
    for (const std::uint8_t c : *tag) {
        if (!std::isalnum(c)) return Text::fail("a CAA tag holds a character other than a letter or digit");
        tagText += char(c);
    }
    return Text::ok(std::to_string(*flags) + " " + tagText + " " + quotedText(rd.rest()));
}

// Numbers, then the rest of the data as hex (DS, CDS, SSHFP, TLSA, SMIMEA) or base64 (DNSKEY, CDNSKEY).
Text numbersAndBlob(ByteReader& rd, std::initializer_list<int> widths, bool base64, const char* what)
{
    std::string out;
    for (const int w : widths) {
        std::optional<std::uint32_t> v;
        if (w == 1) v = rd.u8();
        else if (w == 2) v = rd.u16be();
        if (!v) return Text::fail(std::string("the ") + what + " record data is too short");
        out += std::to_string(*v) + " ";
    }
    const auto blob = rd.rest();
    if (blob.empty()) return Text::fail(std::string("the ") + what + " record data holds no digest or key");
    return Text::ok(out + chunked(base64 ? base64Text(blob) : hexText(blob)));
}

Text rrsigText(std::span<const std::uint8_t> message, ByteReader& rd)
{
    const auto covered = rd.u16be();
    const auto alg = rd.u8(), labels = rd.u8();
    const auto ttl = rd.u32be(), expiration = rd.u32be(), inception = rd.u32be();
    const auto keyTag = rd.u16be();
    if (!keyTag) return Text::fail("the RRSIG record data is too short");
    auto signer = readName(message, rd, "the record data");
    if (!signer) return Text::fail(signer.error);
    const auto signature = rd.rest();
    if (signature.empty()) return Text::fail("the RRSIG record data holds no signature");
    return Text::ok(typeMnemonic(*covered) + " " + std::to_string(*alg) + " " + std::to_string(*labels) + " "
                    + std::to_string(*ttl) + " " + timeText(*expiration) + " " + timeText(*inception) + " "
                    + std::to_string(*keyTag) + " " + dotted(*signer.value) + " " + chunked(base64Text(signature)));
}

Text nsecText(std::span<const std::uint8_t> message, ByteReader& rd)
{
    auto next = readName(message, rd, "the record data");
    if (!next) return Text::fail(next.error);
    std::string out = dotted(*next.value);
    int lastWindow = -1;
    while (!rd.atEnd()) {
        const auto window = rd.u8(), length = rd.u8();
        const auto bits = length ? rd.take(*length) : std::nullopt;
        if (!window || !bits || *length == 0 || *length > 32 || int(*window) <= lastWindow)
            return Text::fail("the NSEC type bitmap is malformed");
        lastWindow = *window;
        for (std::size_t i = 0; i < bits->size(); ++i)
            for (int bit = 0; bit < 8; ++bit)
                if ((*bits)[i] & (0x80 >> bit))
                    out += " " + typeMnemonic(std::uint16_t(*window * 256 + i * 8 + std::size_t(bit)));
    }
    return Text::ok(std::move(out));
}

Text svcbText(std::span<const std::uint8_t> message, ByteReader& rd)
{
    const auto priority = rd.u16be();
    if (!priority) return Text::fail("the SVCB record data is too short");
    auto target = readName(message, rd, "the record data");
    if (!target) return Text::fail(target.error);
    std::string out = std::to_string(*priority) + " " + dotted(*target.value);
    while (!rd.atEnd()) {
        const auto key = rd.u16be(), length = rd.u16be();
        auto value = length ? rd.sub(*length) : std::nullopt;
        if (!key || !value) return Text::fail("an SVCB parameter runs past the end of the record data");
        out += " " + svcKeyName(*key);
        std::string v;
        bool ok = true;
        switch (*key) {
        case 0: // mandatory: key numbers
            while (ok && !value->atEnd()) {
                const auto k = value->u16be();
                ok = bool(k);
                if (ok) v += (v.empty() ? "" : ",") + svcKeyName(*k);
            }
            break;
        case 1: { // alpn: length-prefixed identifiers
            std::string list;
            while (ok && !value->atEnd()) {
                const auto n = value->u8();
                const auto id = n ? value->take(*n) : std::nullopt;
                ok = bool(id);
                if (ok) {
                    const std::string q = quotedText(*id, true);
                    list += (list.empty() ? "" : ",") + q.substr(1, q.size() - 2);
                }
            }
            v = "\"" + list + "\"";
            break;
        }
        case 2: // no-default-alpn: no value
            ok = value->atEnd();
            break;
        case 3: {
            const auto port = value->u16be();
            ok = port && value->atEnd();
            if (ok) v = std::to_string(*port);
            break;
        }
        case 4:
            while (ok && !value->atEnd()) {
                const auto a = value->take(4);
                ok = bool(a);
                if (ok) v += (v.empty() ? "" : ",") + ipv4Text(a->first<4>());
            }
            break;
        case 6:
            while (ok && !value->atEnd()) {
                const auto a = value->take(16);
                ok = bool(a);
                if (ok) v += (v.empty() ? "" : ",") + ipv6Text(a->first<16>());
            }
            break;
        case 5: // ech: base64
            v = base64Text(value->rest());
            break;
        default:
            v = quotedText(value->rest());
            break;
        }
        if (!ok) return Text::fail("an SVCB parameter value is malformed");
        if (*key != 2) out += "=" + v;
    }
    return Text::ok(std::move(out));
}

Text wksText(ByteReader& rd)
{
    const auto address = rd.take(4);
    const auto protocol = rd.u8();
    if (!address || !protocol) return Text::fail("the WKS record data is too short");
    std::string out = ipv4Text(address->first<4>()) + " " + std::to_string(*protocol);
    const auto bits = rd.rest();
    for (std::size_t i = 0; i < bits.size(); ++i)
        for (int bit = 0; bit < 8; ++bit)
            if (bits[i] & (0x80 >> bit)) out += " " + std::to_string(i * 8 + std::size_t(bit));
    return Text::ok(std::move(out));
}

} // namespace

std::string typeMnemonic(std::uint16_t type)
{
    for (const TypeName& t : kTypeNames)
        if (t.number == type) return t.name;
    return "TYPE" + std::to_string(type);
}

std::optional<std::uint16_t> typeNumber(std::string_view word)
{
    std::string upper(word);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    for (const TypeName& t : kTypeNames)
        if (upper == t.name) return t.number;
    if (upper.size() > 4 && upper.size() <= 9 && upper.compare(0, 4, "TYPE") == 0
        && std::all_of(upper.begin() + 4, upper.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const unsigned long n = std::stoul(upper.substr(4));
        if (n <= 65535) return std::uint16_t(n);
    }
    return std::nullopt;
}

std::string genericRdataText(std::span<const std::uint8_t> rdata)
{
    std::string out = "\\# " + std::to_string(rdata.size());
    if (!rdata.empty()) out += " " + chunked(hexText(rdata));
    return out;
}

Decoded<std::string> rdataText(std::span<const std::uint8_t> message, const Record& r)
{
    auto rd = rdataOf(message, r);
    if (!rd) return Text::fail("the record data runs past the end of the reply");
    const auto data = rd->rest();
    switch (r.rtype) {
    case type::A:
        if (data.size() != 4) return Text::fail("an A record holds " + std::to_string(data.size()) + " octets, not 4");
        return Text::ok(ipv4Text(data.first<4>()));
    case type::AAAA:
        if (data.size() != 16) return Text::fail("an AAAA record holds " + std::to_string(data.size()) + " octets, not 16");
        return Text::ok(ipv6Text(data.first<16>()));
    case type::NS:
    case type::MD:
    case type::MF:
    case type::CNAME:
    case type::MB:
    case type::MG:
    case type::MR:
    case type::PTR: {
        auto n = readNameData(message, r);
        if (!n) return Text::fail(n.error);
        return Text::ok(dotted(*n.value));
    }
    case type::MINFO: {
        auto m = readMinfo(message, r);
        if (!m) return Text::fail(m.error);
        return Text::ok(dotted(m.value->rmailbx) + " " + dotted(m.value->emailbx));
    }
    case type::SOA: {
        auto s = readSoa(message, r);
        if (!s) return Text::fail(s.error);
        return Text::ok(dotted(s.value->mname) + " " + dotted(s.value->rname) + " " + std::to_string(s.value->serial)
                        + " " + std::to_string(s.value->refresh) + " " + std::to_string(s.value->retry) + " "
                        + std::to_string(s.value->expire) + " " + std::to_string(s.value->minimum));
    }
    case type::MX: {
        auto mx = readMx(message, r);
        if (!mx) return Text::fail(mx.error);
        return Text::ok(std::to_string(mx.value->preference) + " " + dotted(mx.value->exchange));
    }
    case type::TXT:
    case type::SPF:
    case type::HINFO: {
        auto s = readStrings(data);
        if (!s) return Text::fail(s.error);
        std::string out;
        for (const std::string& p : *s.value) {
            if (!out.empty()) out += ' ';
            out += quotedText({reinterpret_cast<const std::uint8_t*>(p.data()), p.size()});
        }
        return Text::ok(std::move(out));
    }
    case type::WKS: return wksText(*rd);
    case type::SRV: return srvText(message, *rd);
    case type::NAPTR: return naptrText(message, *rd);
    case type::CAA: return caaText(*rd);
    case type::DS:
    case type::CDS: return numbersAndBlob(*rd, {2, 1, 1}, false, "DS");
    case type::SSHFP: return numbersAndBlob(*rd, {1, 1}, false, "SSHFP");
    case type::TLSA:
    case type::SMIMEA: return numbersAndBlob(*rd, {1, 1, 1}, false, "TLSA");
    case type::DNSKEY:
    case type::CDNSKEY: return numbersAndBlob(*rd, {2, 1, 1}, true, "DNSKEY");
    case type::RRSIG: return rrsigText(message, *rd);
    case type::NSEC: return nsecText(message, *rd);
    case type::SVCB:
    case type::HTTPS: return svcbText(message, *rd);
    default: return Text::ok(genericRdataText(data));
    }
}

} // namespace codec::dns
