#include "platform/cnamechain.h"

#include "codec/dns.h"
#include "platform/idna.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <span>

namespace platform {

namespace {

// The CNAME records of one answer, owner -> target, in answer order.
std::vector<std::pair<std::string, std::string>> cnamesOf(std::span<const std::uint8_t> reply)
{
    std::vector<std::pair<std::string, std::string>> out;
    const codec::dns::Message m = codec::dns::decode(reply);
    for (std::size_t i = 0; i < m.records.size() && i < m.header.ancount; ++i) {
        const codec::dns::Record& r = m.records[i];
        if (r.rtype != codec::dns::type::CNAME) continue;
        if (auto target = codec::dns::readNameData(reply, r)) out.emplace_back(r.name, *target.value);
    }
    return out;
}

bool sameName(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList CanonicalNameChain(const QString& name)
{
    const AsciiName ascii = ToAsciiName(name);
    if (!ascii.ok()) return {};
    struct __res_state state {};
    if (res_ninit(&state) != 0) return {};
    std::uint8_t buf[NS_MAXMSG];
    // An A query: the server answers with the whole chain up to the address.
    const int n = res_nsearch(&state, ascii.ascii.constData(), ns_c_in, ns_t_a, buf, sizeof buf);
    res_nclose(&state);
    if (n <= 0) return {};
    const auto cnames = cnamesOf(std::span<const std::uint8_t>(buf, std::size_t(n)));
    if (cnames.empty()) return {};
    // Follow the chain from its first owner (the searched name as completed).
    QStringList chain;
    std::string at = cnames.front().first;
    for (std::size_t step = 0; step < cnames.size(); ++step) {
        bool moved = false;
        for (const auto& [owner, target] : cnames) {
            if (!sameName(owner, at)) continue;
            chain << QString::fromStdString(owner);
            at = target;
            moved = true;
            break;
        }
        if (!moved) break;
    }
    return chain;
}

} // namespace platform
