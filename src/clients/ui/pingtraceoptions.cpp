// Options > Ping/Trace: the echo requests of Ping and Trace.

#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Track, "Ping_Trace", "Packets", "Packets to send"},
    {"", K::Track, "Ping_Trace", "PacketSize", "Packet size"},
    {"", K::Track, "Ping_Trace", "Timeout", "Timeout (msec)", "", "", 0, 0, 1000},
    {"", K::Track, "Ping_Trace", "TTL", "Time To Live (TTL)"},
    {"", K::Track, "Ping_Trace", "Hops", "Number of hops"},
    {"", K::Check, "Ping_Trace", "StopTrace", "Stop tracing when a non-responding device is encountered"},
    {"", K::Check, "Environ", "ShowHostsDescription", "Show host descriptions"},
};

const OptionHelp kHelp[] = {
    {"Ping_Trace_Packets", "How many echo requests Ping sends to each host."},
    {"Ping_Trace_PacketSize", "The number of data bytes in each echo request."},
    {"Ping_Trace_Timeout", "How long to wait for each echo reply, in milliseconds."},
    {"Ping_Trace_TTL", "The time to live of the echo requests: how many routers they may pass."},
    {"Ping_Trace_Hops", "The largest number of hops a trace follows."},
    {"Ping_Trace_StopTrace", "Ends a trace at the first hop that does not answer."},
    {"Environ_ShowHostsDescription", "Shows the description of known hosts (from the host list) beside their addresses."},
};
// clang-format on

class PingTraceSheet : public OptionSheet {
    void build() override { addRows(kRows); }
};

} // namespace

NETVANE_OPTION_SHEET(PingNode, {.caption = "Ping/Trace", .title = "Ping/Trace", .pageName = "PingPage",
                                .anchor = "#PingTrace", .pages = {PingScanPageIndex, TracePageIndex},
                                .help = kHelp, .make = [] { return new PingTraceSheet; }});
