#pragma once
// A small SNMP agent on a loopback UDP port, run on its own thread: each
// request is decoded and handed to `answer`, whose datagrams go back to the
// sender (none: the agent stays silent). Requests are counted. Used by the
// GoogleTest and the QtTest binaries alike, so it depends on neither.

#include "codec/snmp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Numeric OID order, as an agent walks its tree.
struct OidLess {
    bool operator()(const std::string& a, const std::string& b) const { return codec::snmp::compareOids(a, b) < 0; }
};
using FakeMib = std::map<std::string, codec::snmp::VarBind, OidLess>;

class FakeSnmpAgent {
public:
    using Answer = std::function<std::vector<codec::Bytes>(const codec::snmp::Message&)>;

    // On 127.0.0.<host>, on `port` (0: a free one).
    explicit FakeSnmpAgent(Answer answer, int host = 1, int port = 0) : answer_(std::move(answer))
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + std::uint32_t(host));
        a.sin_port = htons(std::uint16_t(port));
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeSnmpAgent()
    {
        quit_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool bound() const { return bound_; }
    int port() const { return port_; }
    int requests() const { return requests_; }
    std::vector<codec::snmp::Message> received() const
    {
        std::lock_guard<std::mutex> l(mutex_);
        return received_;
    }

    // A reply to `request` holding `binds`, with the request's ID.
    static codec::Bytes reply(const codec::snmp::Message& request, std::vector<codec::snmp::VarBind> binds,
                              std::int32_t errorStatus = 0)
    {
        codec::snmp::Message m = request;
        m.pduType = codec::ber::tag::Response;
        m.errorStatus = errorStatus;
        m.errorIndex = errorStatus ? 1 : 0;
        m.varbinds = std::move(binds);
        return *codec::snmp::encode(m).value;
    }

    // Answers from a table of OIDs (Get: exact, GetNext/GetBulk: the following
    // ones; past the end endOfMibView in v2c, noSuchName in v1) for one community.
    static Answer table(FakeMib mib, std::string community)
    {
        return [mib = std::move(mib), community](const codec::snmp::Message& q) -> std::vector<codec::Bytes> {
            namespace tag = codec::ber::tag;
            if (q.community != community) return {};
            std::vector<codec::snmp::VarBind> out;
            auto after = [&mib](const std::string& oid) {
                for (const auto& [k, v] : mib)
                    if (codec::snmp::compareOids(k, oid) > 0) return &v;
                return static_cast<const codec::snmp::VarBind*>(nullptr);
            };
            for (const auto& vb : q.varbinds) {
                if (q.pduType == tag::GetRequest) {
                    auto it = mib.find(vb.oid);
                    if (it != mib.end()) out.push_back(it->second);
                    else if (q.version == 0) return {reply(q, q.varbinds, 2)};
                    else out.push_back({vb.oid, tag::NoSuchObject, ""});
                } else {
                    const int reps = q.pduType == tag::GetBulkRequest ? q.errorIndex : 1;
                    std::string from = vb.oid;
                    for (int i = 0; i < reps; ++i) {
                        const auto* next = after(from);
                        if (!next) {
                            if (q.version == 0) return {reply(q, q.varbinds, 2)};
                            out.push_back({from, tag::EndOfMibView, ""});
                            break;
                        }
                        out.push_back(*next);
                        from = next->oid;
                    }
                }
            }
            return {reply(q, out)};
        };
    }

private:
    void run()
    {
        while (!quit_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::uint8_t buf[65536];
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            ++requests_;
            const auto d = codec::snmp::decode({buf, std::size_t(n)});
            if (!d) continue;
            {
                std::lock_guard<std::mutex> l(mutex_);
                received_.push_back(*d.value);
            }
            for (const codec::Bytes& b : answer_(*d.value))
                ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    Answer answer_;
    int fd_ = -1;
    int port_ = 0;
    bool bound_ = false;
    std::thread thread_;
    std::atomic_bool quit_{false};
    std::atomic_int requests_{0};
    mutable std::mutex mutex_;
    std::vector<codec::snmp::Message> received_;
};
