// Fuzz target: the telnet protocol layer. Invariants: data never hold more bytes
// than came in, an answer is only ever made of whole commands, and the
// subnegotiation cap holds.
#include "codec/qxTn.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    codec::TTelnetIO io;
    const std::size_t half = size / 2;
    codec::Bytes out = io.Receive({data, half});
    const codec::Bytes more = io.Receive({data + half, size - half});
    out.insert(out.end(), more.begin(), more.end());
    if (out.size() > size) std::abort();
    const codec::Bytes reply = io.TakeReply();
    // Every answer starts with IAC and is a verb (3 bytes) or a subnegotiation ending in IAC SE.
    for (std::size_t i = 0; i < reply.size();) {
        if (reply[i] != 255 || i + 2 >= reply.size()) std::abort();
        if (reply[i + 1] >= 251) {
            i += 3;
            continue;
        }
        if (reply[i + 1] != 250) std::abort();
        std::size_t j = i + 3;
        while (j + 1 < reply.size() && !(reply[j] == 255 && reply[j + 1] == 240)) j += reply[j] == 255 ? 2 : 1;
        if (j + 1 >= reply.size() || j - i > 2 * codec::TTelnetIO::kMaxSubnegotiation + 8) std::abort();
        i = j + 2;
    }
    return 0;
}
